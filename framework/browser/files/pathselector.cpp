/*
 * Keeps one folder URL and mirrors it in a text parameter. The button parameter, the command and
 * the menu entry all lead to the same folder dialog, and its answer goes through the virtual
 * setPath. The history variant overrides setPath, so whatever sets a path through it also lands in
 * the menu, and a pick from that menu takes the same road.
 */
#include "framework/browser/files/pathselector.h"

#include "framework/components/listparam.h"
#include "framework/components/options/fileselection.h"
#include "framework/core/files/urlwithtitle.h"
#include "framework/core/text/localstring.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("PathList")
static LocalString kSelect("Select...");
ZYK_END_LOCAL_STRINGS

namespace
{

constexpr const char* kCommandCategory = "Path";
constexpr const char* kSelectCommand = "Select";

} // namespace

ZYK_DEFINE_CLASS(PathSelector, Component)
ZYK_DEFINE_CLASS(PathSelectorWithHistory, PathSelector)

PathSelector::PathSelector(const String& name) : Component(name.isEmpty() ? String("PathSelector") : name)
{
    getParams().addString("pathString", kPathStringTag);
    getParams().addParam("selectPath", kSelectPathTag);
}

void PathSelector::setPath(const IUrl& url)
{
    // Path and text are both set before the signal, so a listener that calls getPath() then gets
    // the new folder.
    path.assign(url);
    String text;
    path.getNativePath(text);
    getParameterByTag(kPathStringTag)->setValue(Variant(text), false);
    signalChanged();
}

void PathSelector::setEnabled(bool state)
{
    getParameterByTag(kSelectPathTag)->enable(state);
}

void PathSelector::selectFolder()
{
    Url chosen;
    // When chooseFolder answers false the path stays and nothing is signalled. setPath is virtual:
    // with a history, the chosen folder is entered there too.
    if (FileSelection::chooseFolder(path, String(), chosen))
        setPath(chosen);
}

bool PathSelector::paramChanged(IParameter* parameter)
{
    if (parameter->getTag() != kSelectPathTag)
        return Component::paramChanged(parameter);
    // A momentary button: its press asks, its release does nothing.
    Variant value;
    parameter->getValue(value);
    if (value.asInt() != 0)
        selectFolder();
    return true;
}

bool PathSelector::checkCommandCategory(const CommandMsg& message)
{
    return message.category == CString(kCommandCategory) || Component::checkCommandCategory(message);
}

bool PathSelector::interpretCommand(const CommandMsg& message)
{
    if (message.category != CString(kCommandCategory) || message.name != CString(kSelectCommand))
        return Component::interpretCommand(message);
    // A check-only query is answered with true but opens no dialog.
    if (!message.checkOnly())
        selectFolder();
    return true;
}

void PathSelector::notify(ISubject* subject, IMessage& message)
{
    if (message.getID() != CString("extendMenu") || message.getArgCount() < 1)
        return Component::notify(subject, message);
    UnknownPtr<IContextMenu> menu(message.getArg(0).getObject());
    if (!menu)
        return;
    // The same object is asked for IMenu, which can count: the separator goes in only below
    // existing items, so a menu that was empty does not start with one.
    if (UnknownPtr<IMenu> items(message.getArg(0).getObject()); items && items->countItems() > 0)
        menu->addSeparator();
    menu->addCommandItem(kSelect.getText().getChars(), kCommandCategory, kSelectCommand,
                         static_cast<ICommandHandler*>(this));
}

PathSelectorWithHistory::PathSelectorWithHistory(const String& name) : PathSelector(name)
{
    getParams().addMenu("pathHistory", kPathHistoryTag);
}

void PathSelectorWithHistory::setPath(const IUrl& url)
{
    PathSelector::setPath(url);
    // With A, B and C in the menu, setting B gives index 1 and adds nothing; setting D appends it
    // and gives 3.
    const int32 index = enterInHistory(url);
    getParameterByTag(kPathHistoryTag)->setValue(Variant(index), false);
}

void PathSelectorWithHistory::setEnabled(bool state)
{
    PathSelector::setEnabled(state);
    getParameterByTag(kPathHistoryTag)->enable(state);
}

int32 PathSelectorWithHistory::enterInHistory(const IUrl& url)
{
    auto* history = static_cast<MenuParam*>(getParameterByTag(kPathHistoryTag));
    auto entry = SharedPtr<UrlWithTitle>::adopt(new UrlWithTitle(url, String()));
    for (int32 i = 0; i < history->countEntries(); ++i)
    {
        Variant value;
        history->getValueAt(value, i);
        if (auto* known = unknown_cast<UrlWithTitle>(value.getObject()); known && known->equals(*entry))
            return i;
    }
    // The local pointer drops its reference on return, so the value has to hold the entry itself.
    history->appendValue(Variant::heldObject(static_cast<IUrl*>(entry.get())), -1);
    return history->countEntries() - 1;
}

bool PathSelectorWithHistory::paramChanged(IParameter* parameter)
{
    if (parameter->getTag() != kPathHistoryTag)
        return PathSelector::paramChanged(parameter);
    Variant value;
    static_cast<MenuParam*>(parameter)->getSelectedValue(value);
    if (auto* picked = unknown_cast<Url>(value.getObject()))
    {
        // Copied first, since setPath changes the path and the menu while it still reads its
        // argument.
        const Url url(*picked);
        setPath(url);
    }
    return true;
}

} // namespace Zyk
