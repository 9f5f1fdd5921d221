/*
 * Lets a user edit a PathList through two buttons, the delete command and drag and drop, and shows
 * it as rows of native paths. The component handles the buttons and the model handles commands,
 * drops and focus; both change the list directly. The list then signals "changed", which the model
 * observes and passes on to its views. A model without a list shows no rows and refuses edits.
 * Folders added by button or drop first pass confirmRootFolder.
 */
#include "framework/browser/files/pathlistcomponent.h"

#include "framework/browser/files/pathlist.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/components/application/alert.h"
#include "framework/components/options/fileselection.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("PathList")
static LocalString kRootQuestion(
    "Searching the root folder of a volume might be very slow.\n\nDo you really want to add %(1)?");
ZYK_END_LOCAL_STRINGS

ZYK_DEFINE_CLASS_ABSTRACT(PathListModel, ItemModel)
ZYK_DEFINE_CLASS(PathListComponent, Component)

namespace
{

// A momentary button is pressed (1) and released (0): the press acts.
bool isPressed(IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asInt() != 0;
}

// Prefers the path the file system reports and falls back to the URL's own conversion when that
// call does not succeed.
String nativeText(const IUrl& url)
{
    char path[4096];
    if (GetFileSystem().getNativePath(path, sizeof(path), NativeUrl(url)) == kResultOk)
        return String::fromUTF8(path);
    String text;
    Url(url).getNativePath(text);
    return text;
}

// The top of the file system, or the folder a volume is mounted at.
bool isVolumeRoot(const IUrl& url)
{
    // The location kind settles the clear cases; only an ordinary folder needs the volume lookup,
    // since a volume may be mounted there. If the lookup fails, the folder counts as no root and
    // no question is asked.
    const int32 kind = classifyLocation(url);
    if (kind == kVolumeRootLocation || kind == kVolumeListLocation)
        return true;
    VolumeInfo volume;
    if (kind != kFolderLocation || !getVolumeInfo(volume, url) || volume.mountPath.isEmpty())
        return false;
    String path = nativeText(url);
    // Drops trailing slashes before the comparison, so "/mnt/data/" matches a mount path
    // "/mnt/data"; the length check keeps a lone "/" intact.
    while (path.length() > 1 && path.charAt(path.length() - 1) == u'/')
        path.remove(path.length() - 1, 1);
    return path == volume.mountPath;
}

} // namespace

bool confirmRootFolder(const IUrl& url)
{
    if (!isVolumeRoot(url))
        return true;
    String question;
    question.appendFormat(kRootQuestion.getText(), Variant(nativeText(url)));
    return Alert::ask(question, 0) == Alert::kConfirm;
}

//------------------------------------------------------------------------------------------------
// PathListModel
//------------------------------------------------------------------------------------------------

PathListModel::~PathListModel()
{
    // Stops observing the list, which others may hold beyond the life of this model.
    setPathList(nullptr);
}

// Setting the same list again changes nothing and keeps the focus. Otherwise the old list is left
// before its pointer is replaced, as that may drop the last reference to it.
void PathListModel::setPathList(PathList* newList)
{
    if (newList == list.get())
        return;
    if (list)
        list->removeObserver(this);
    list = SharedPtr<PathList>(newList);
    if (list)
        list->addObserver(this);
    // Reset before the signal, so that a view reacting to it does not find an index that belonged
    // to the former list.
    focusIndex = -1;
    Message changed("changed");
    signal(changed);
}

int32 PathListModel::countFlatItems()
{
    return list ? list->count() : 0;
}

bool PathListModel::getItemTitle(String& title, const ItemIndex& index)
{
    const Url* url = list ? list->at(index.getRow()) : nullptr;
    if (!url)
        return false;
    title = nativeText(*url);
    return true;
}

// Acts on the focused row, not on the index passed in. With checkOnly the answer is just whether
// the command applies, and nothing is removed.
bool PathListModel::interpretCommand(const CommandMsg& command, const ItemIndex&, IItemView*)
{
    if (command.category != CString("Edit") || command.name != CString("Delete") || !list || focusIndex < 0)
        return false;
    return command.checkOnly() || list->removePathAt(focusIndex);
}

// One item with a URL is enough to accept the drop; insertData passes over the others.
bool PathListModel::canInsertData(const ItemIndex&, IDragSession& session, IItemView*)
{
    for (int32 i = 0; i < session.countItems(); ++i)
        if (UnknownPtr<IUrl>{session.getItem(i)})
        {
            session.setResult(IDragSession::kDropCopy);
            return true;
        }
    return false;
}

bool PathListModel::insertData(const ItemIndex&, IDragSession& session)
{
    if (!list)
        return false;
    // Keeps this list alive and in use for the whole drop, even if setPathList replaces the member
    // while a question is open.
    SharedPtr<PathList> held(list);
    bool taken = false;
    for (int32 i = 0; i < session.countItems(); ++i)
    {
        UnknownPtr<IUrl> dropped{session.getItem(i)};
        if (!dropped)
            continue;
        // A file joins by the folder that holds it.
        Url folder(*dropped.get());
        // For example, a dropped "/music/a.wav" adds "/music".
        if (folder.getType() == IUrl::kFile)
            folder.ascend();
        if (!confirmRootFolder(folder))
            continue;
        held->addPath(folder);
        // Counts as taken even when addPath finds the folder already present; only declined
        // folders and items without a URL do not count.
        taken = true;
    }
    return taken;
}

void PathListModel::notify(ISubject* subject, IMessage& message)
{
    if (message.getID() == CString("selectionChanged") && itemView)
    {
        ItemIndex focus;
        // Focus on anything but a row is stored as -1, which disables removal.
        focusIndex = itemView->getFocusItem(focus) && focus.kind == ItemIndex::kRow ? focus.position : -1;
        return;
    }
    if (message.getID() == CString("changed") && list && subject == static_cast<ISubject*>(list.get()))
    {
        // The index is cleared only when it falls outside the list. Removing row 1 of three leaves
        // it at 1, now the former row 2; removing the last row, 2, leaves two rows and resets it
        // to -1.
        if (focusIndex >= list->count())
            focusIndex = -1;
        Message changed("changed");
        signal(changed);
        return;
    }
    ItemModel::notify(subject, message);
}

//------------------------------------------------------------------------------------------------
// PathListComponent
//------------------------------------------------------------------------------------------------

PathListComponent::PathListComponent(const String& name)
    : Component(name.isEmpty() ? String("PathList") : name), model(makeShared<PathListModel>())
{
    getParams().addParam("addPath", kAddPathTag);
    getParams().addParam("removePath", kRemovePathTag);
}

IUnknown* PathListComponent::getObject(const CString& name)
{
    if (name == kModelName)
        return static_cast<IItemModel*>(model.get());
    return Component::getObject(name);
}

bool PathListComponent::paramChanged(IParameter* parameter)
{
    PathList* list = model->getPathList();
    const int32 tag = parameter->getTag();
    // The release is reported as handled but does nothing, so one click acts once.
    if ((tag == kAddPathTag || tag == kRemovePathTag) && !isPressed(*parameter))
        return true;
    switch (tag)
    {
    case kAddPathTag:
    {
        Url folder;
        // The conditions run in order: the root question comes only after a folder was chosen and
        // if there is a list to add it to.
        if (FileSelection::chooseFolder(Url(), String(), folder) && list && confirmRootFolder(folder))
            list->addPath(folder);
        return true;
    }
    case kRemovePathTag:
        // Without a focused row the press has no effect; after a removal, the list's signal lets
        // the model correct its focus and refresh the views.
        if (list && model->getFocusIndex() >= 0)
            list->removePathAt(model->getFocusIndex());
        return true;
    default:
        return Component::paramChanged(parameter);
    }
}

} // namespace Zyk
