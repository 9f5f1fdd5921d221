// CommandEditorOption: the keyboard-shortcut page that edits the key bindings with the GUI
// library's key-binding editor (made while the page is open), reverts to a shipped scheme,
// imports and exports key mappings and writes the HTML listing of every shortcut. The
// accepted mapping is kept in the user's key-mapping file ("user.xml" in the application's
// settings folder), which the page hands to the command table when it is made. A mapping
// file that is not well formed or names commands the program does not have changes nothing:
// the user is told why. Main thread only.
#pragma once

#include "framework/components/options/commandoption.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

class FileType;
class Url;
struct IKeyBindingModel;

class CommandEditorOption : public CommandOption
{
    ZYK_DECLARE_CLASS(CommandEditorOption, CommandOption)

public:
    static constexpr const char* kName = "CommandEditorOption";
    static constexpr const char* kFormName = "Zyk/CommandEditorOption";
    static constexpr const char* kCategory = "Commands";
    static constexpr const char* kEditorChildName = "CommandEditor";

    CommandEditorOption();
    ~CommandEditorOption() override;

    // The user's key-mapping file: "user" with the command files' extension in 'Apps'.
    static Url getUserMappingUrl();
    // The type of command files (XML).
    static FileType getCommandFileType();

    // A new key-binding editor (its editing side, which also answers IKeyBindingEditor); null
    // when no editor class is offered.
    static SharedPtr<IKeyBindingModel> createEditor();

    // The editor while the page is open; null otherwise. Not counted for the caller.
    IKeyBindingModel* getEditor() const { return editor.get(); }

    // Asks whether to revert to the mapping of the URL, titled title; on the confirming answer
    // the editor loads it. True when it did; otherwise "scheme" goes back to the current one.
    bool revertScheme(const Url& url, const String& title);

    // Object: "changed" from the editor marks the page modified.
    void notify(ISubject* subject, IMessage& message) override;

    // IUserOption
    void openPage() override;
    void closePage() override;
    bool apply() override;

    // IParamObserver: "scheme" reverts to the chosen scheme.
    bool paramChanged(IParameter* parameter) override;

    // IController: "CommandEditor" is the editor (while the page is open), for the page's form.
    IUnknown* getObject(const CString& name) override;

    // ICommandHandler: "Commands" / "Import", "Export", "Export Text".
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

    // The separator and the items "Import...", "Export..." and "Export as Text...".
    void extendSchemeMenu(IUnknown* menu) override;

private:
    SharedPtr<IKeyBindingModel> editor;

    void resetScheme();
    bool importMapping();
    bool exportMapping();
    bool exportText();
};

} // namespace Zyk
