// The key-binding editor in its headless form: the GUI class kKeyBindingEditorClassID with its
// editing side (IKeyBindingModel). Its modal run is answered from the dialog script (confirmed
// accepts the changes and hands them to the command table); a desktop back end gives the same
// model a window. Main thread only.
#pragma once

#include "platform/base/observer.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/commands/commandtable.h"
#include "platform/zykgui/commands/ikeybindingmodel.h"
#include "platform/zykgui/windows/iguiclasses.h"

#include <string>
#include <vector>

namespace Zyk
{

class KeyBindingEditor final : public RefCounted<IKeyBindingEditor, IKeyBindingModel, ISubject>
{
public:
    KeyBindingEditor();
    ~KeyBindingEditor() override;

    // IKeyBindingEditor: prepares itself, asks the script; 0 (and the changes applied) when
    // confirmed.
    int32 runModal() override;

    // IKeyBindingModel
    tresult prepare() override;
    int32 countCommands() override { return int32(commands.size()); }
    const char* getCategory(int32 index) override;
    const char* getName(int32 index) override;
    const uchar16* getTitle(int32 index) override;
    int32 countKeys(int32 index) override;
    const char* getKey(int32 index, int32 keyIndex) override;
    int32 findCommand(const char* category, const char* name) override;
    tresult setKeys(int32 index, const char* const* keys, int32 count) override;
    tresult loadMapping(const SystemUrl& url) override;
    tresult saveMapping(const SystemUrl& url) override;
    const char* getLastError() override { return lastError.c_str(); }
    bool isModified() override;
    tresult applyChanges() override;
    tresult getKeyDisplayText(const char* key, char* buffer, int32 size) override;

    // ISubject
    void addObserver(IObserver* observer) override;
    void removeObserver(IObserver* observer) override;
    void signal(IMessage& message) override;
    void deferSignal(IMessage* message) override;

private:
    struct Command
    {
        std::string category;
        std::string name;
        std::u16string title;
        std::vector<std::string> keys;
    };

    std::vector<Command> commands;   // the working copy, in the table's registration order
    std::vector<Command> original;   // what the table had when the copy was taken
    std::string lastError;

    const Command* commandAt(int32 index) const;
    // The table's registered commands with their keys.
    static std::vector<Command> copyTable(const CommandTable& table);
    // The copy as the table's bindings: every command of the copy, then the table's bindings of
    // commands that are not registered, which the editor does not show and must not lose.
    std::vector<CommandTable::KeyBinding> toBindings(const CommandTable& table) const;
    void signalChanged();
    tresult fail(std::string reason);
};

} // namespace Zyk
