/*
 * Runs the shortcut page around one key-binding editor object, which is held from openPage until
 * closePage and is null outside that span or when none could be created. The editor signals
 * "changed" to mark the page modified; apply then has it apply its changes and writes the user's
 * mapping file, which the constructor of the next page reads back into the command table. Picking
 * a scheme and importing a file both end in revertScheme, which asks before it loads anything into
 * the editor. The extra menu items come back as commands and are dispatched by name.
 */
#include "framework/components/options/commandeditoroption.h"

#include "framework/components/application/alert.h"
#include "framework/components/listparam.h"
#include "framework/components/options/fileselection.h"
#include "framework/components/options/shortcutlisting.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/filetype.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/urlwithtitle.h"
#include "framework/core/text/localstring.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/ikeybindingmodel.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/ifileselector.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(CommandEditorOption, CommandOption)

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("UserOption")
const LocalString kImport("Import...");
const LocalString kExport("Export...");
const LocalString kExportText("Export as Text...");
const LocalString kRevertQuestion("Do you want to revert the keyboard mapping scheme to \"%(1)\"?");
const LocalString kNotRead("The keyboard mapping could not be read:");
const LocalString kNotWritten("The keyboard mapping could not be written:");
ZYK_END_LOCAL_STRINGS

constexpr const char* kUserMappingUrl = "local://$appsettings/user";
constexpr int32 kLoadWithReplace = ICommandTable::kReplaceKeys;

// The title is held by reference, so an entry may only name a string that outlives it, as the
// namespace-scope strings above do. The name is the untranslated key that interpretCommand
// compares.
struct MenuItem
{
    const LocalString& title;
    const char* name;
};

// What failed, and on a line of its own why.
void reportFailure(const LocalString& what, IKeyBindingModel& editor)
{
    String text(what.getText());
    text.append(String("\n"));
    text.append(String::fromUTF8(editor.getLastError()));
    Alert::error(text);
}

// Two lines in one title: the text shared with the other shortcut page, a line break, then the
// text that tells this page apart.
String pageTitle()
{
    String title(CommandOption::getGeneralText());
    title.append(String("\n"));
    title.append(ShortcutListing::getShortcutsText());
    return title;
}

} // namespace

CommandEditorOption::CommandEditorOption() : CommandOption(String(kName))
{
    setTitle(pageTitle());
    setFormName(CString(kFormName));
    // The menu rests at index 0 after openPage and after a declined revert, so picking entry 0
    // does not change the value. This state is set so that such a pick still reaches paramChanged
    // and asks the question.
    getSchemeParam().setState(IParameter::kSignalAlways, true);
    const Url userFile = getUserMappingUrl();
    auto stream = SharedPtr<IStream>::adopt(
        GetFileSystem().openStream(NativeUrl(userFile), IFileSystem::kOpenModeRead));
    // Without a user file that can be opened the stream is null, and the command table keeps the
    // bindings it already has.
    if (stream)
        GetCommandTable().loadCommands(stream.get(), kLoadWithReplace);
}

CommandEditorOption::~CommandEditorOption()
{
    // Within a destructor the virtual call resolves to this class's version, which stops observing
    // the editor before this object is gone.
    closePage();
}

Url CommandEditorOption::getUserMappingUrl()
{
    String text(kUserMappingUrl);
    text.append(String("."));
    text.append(getCommandFileType().getExtension());
    return Url(text, Url::kFile);
}

FileType CommandEditorOption::getCommandFileType()
{
    return FileType::getStandardType(FileType::kXml);
}

SharedPtr<IKeyBindingModel> CommandEditorOption::createEditor()
{
    IKeyBindingEditor* created = nullptr;
    if (GetPlugInManager().createInstance(kKeyBindingEditorClassID, IKeyBindingEditor::iid,
                                          reinterpret_cast<void**>(&created)) != kResultOk ||
        !created)
        return nullptr;
    // The new object arrives with a reference that this pointer takes over. The query below adds a
    // second one for the model side, so the object outlives the release of this pointer at return.
    auto held = SharedPtr<IKeyBindingEditor>::adopt(created);
    IKeyBindingModel* model = nullptr;
    if (held->queryInterface(IKeyBindingModel::iid, reinterpret_cast<void**>(&model)) != kResultOk)
        return nullptr;
    return SharedPtr<IKeyBindingModel>::adopt(model);
}

void CommandEditorOption::resetScheme()
{
    // Index 0 is the program's own scheme, which fillSchemes adds before the others. This moves
    // the menu alone and loads nothing into the editor.
    getSchemeParam().setValue(Variant(0), false);
}

void CommandEditorOption::openPage()
{
    // Opening an open page would otherwise replace the editor while this object is still
    // registered as the observer of the old one.
    closePage();
    editor = createEditor();
    if (editor)
    {
        // Comes before observing, so nothing the editor signals while preparing can mark a freshly
        // opened page as modified.
        editor->prepare();
        ISubject::addObserver(editor.get(), static_cast<IObserver*>(this));
    }
    resetScheme();
    CommandOption::openPage();
}

void CommandEditorOption::closePage()
{
    if (!editor)
        return;
    // Must come before the pointer is cleared, because the editor is the key under which the
    // observer was registered.
    ISubject::removeObserver(editor.get(), static_cast<IObserver*>(this));
    editor = nullptr;
}

bool CommandEditorOption::apply()
{
    if (editor)
    {
        // The changes have to be applied before saving, so that the file holds what the user
        // accepted. A failed save is reported, yet the base class still runs and supplies the
        // result.
        editor->applyChanges();
        if (editor->saveMapping(NativeUrl(getUserMappingUrl())) != kResultOk)
            reportFailure(kNotWritten, *editor);
    }
    return CommandOption::apply();
}

void CommandEditorOption::notify(ISubject* subject, IMessage& message)
{
    // The subject is asked for its model interface because pointers to two different interfaces of
    // one object cannot be compared directly. A "changed" from any other subject goes on to the
    // base class.
    if (editor && message.getID() == "changed" && UnknownPtr<IKeyBindingModel>(subject).get() == editor.get())
    {
        setModified(true);
        signalPageChanged();
        return;
    }
    CommandOption::notify(subject, message);
}

bool CommandEditorOption::paramChanged(IParameter* parameter)
{
    if (!parameter || parameter->getTag() != kSchemeTag)
        return CommandOption::paramChanged(parameter);
    Variant value;
    getSchemeParam().getSelectedValue(value);
    // An entry that is not a URL with a title is ignored, but the change still counts as handled.
    if (UrlWithTitle* chosen = unknown_cast<UrlWithTitle>(value.getObject()))
    {
        // The chosen entry is a value of the menu, which may change while the question is open.
        const UrlWithTitle scheme(*chosen);
        revertScheme(scheme, scheme.getTitle());
    }
    return true;
}

bool CommandEditorOption::revertScheme(const Url& url, const String& title)
{
    if (!editor)
        return false;
    String question;
    question.appendFormat(kRevertQuestion.getText(), Variant(title));
    bool reverted = false;
    if (Alert::ask(question, 0) == Alert::kConfirm)
    {
        // The editor is tested again because the page may be closed while the question is open. In
        // that case nothing is loaded and no error is shown, since there is no editor left to
        // supply one.
        reverted = editor && editor->loadMapping(NativeUrl(url)) == kResultOk;
        if (!reverted && editor)
            reportFailure(kNotRead, *editor);
    }
    // Covers a declined question and a failed load alike. After a successful load the menu stays
    // on the chosen entry.
    if (!reverted)
        resetScheme();
    return reverted;
}

IUnknown* CommandEditorOption::getObject(const CString& name)
{
    if (name == kEditorChildName)
        return editor.get();
    return CommandOption::getObject(name);
}

void CommandEditorOption::extendSchemeMenu(IUnknown* menu)
{
    UnknownPtr<IContextMenu> contextMenu{menu};
    if (!contextMenu)
        return;
    // Each name must match a branch of interpretCommand exactly; the title is free to change with
    // the translation.
    const MenuItem items[] = {{kImport, "Import"}, {kExport, "Export"}, {kExportText, "Export Text"}};
    contextMenu->addSeparator();
    for (const MenuItem& item : items)
        contextMenu->addCommandItem(item.title.getText().getTextObject()->getText(), kCategory, item.name,
                                    static_cast<ICommandHandler*>(this));
}

bool CommandEditorOption::checkCommandCategory(const CommandMsg& message)
{
    return message.category == kCategory || CommandOption::checkCommandCategory(message);
}

bool CommandEditorOption::interpretCommand(const CommandMsg& message)
{
    if (message.category != kCategory)
        return CommandOption::interpretCommand(message);
    // The name is resolved before checkOnly is looked at, so a query and a real call accept the
    // same names. Unknown names in this category still go to the base class.
    bool (CommandEditorOption::*operation)() = nullptr;
    if (message.name == "Import")
        operation = &CommandEditorOption::importMapping;
    else if (message.name == "Export")
        operation = &CommandEditorOption::exportMapping;
    else if (message.name == "Export Text")
        operation = &CommandEditorOption::exportText;
    else
        return CommandOption::interpretCommand(message);
    // The result is dropped: a cancelled dialog or a failed operation still means that the command
    // was handled here.
    if (!message.checkOnly())
        (this->*operation)();
    return true;
}

bool CommandEditorOption::importMapping()
{
    Url chosen;
    if (!FileSelection::choose(IFileSelector::kOpenFile, getCommandFileType(), String(), kImport, chosen))
        return false;
    String name;
    // The file's name stands in for a scheme title in the question, with its first letter raised.
    chosen.getName(name, false);
    name.capitalize();
    return revertScheme(chosen, name);
}

bool CommandEditorOption::exportMapping()
{
    Url chosen;
    if (!editor || !FileSelection::choose(IFileSelector::kSaveFile, getCommandFileType(),
                                          RuntimeEnvironment::instance().getDisplayTitle(), kExport, chosen))
        return false;
    // False is returned for a cancelled dialog as well as for a failed save, but only the failed
    // save shows a message.
    if (editor->saveMapping(NativeUrl(chosen)) == kResultOk)
        return true;
    reportFailure(kNotWritten, *editor);
    return false;
}

bool CommandEditorOption::exportText()
{
    Url chosen;
    if (!editor || !FileSelection::choose(IFileSelector::kSaveFile, ShortcutListing::getHtmlFileType(),
                                          ShortcutListing::getPageTitle(), kExportText, chosen))
        return false;
    // The listing is opened only when it was written.
    return ShortcutListing::write(chosen, *editor) && ShortcutListing::open(chosen);
}

} // namespace Zyk
