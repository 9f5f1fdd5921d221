// The command table: the registered command handlers, newest first. Main thread only.
// The table holds a reference on each handler while it is registered; a handler removed while
// a command is being interpreted is not asked any more.
#pragma once

#include "platform/base/listenerlist.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/commands/icommandtable.h"

#include <string>
#include <vector>

namespace Zyk
{

class CommandTable final : public Uncounted<ICommandTable>
{
public:
    // Never destroyed: modules may still remove their handlers while the process ends.
    static CommandTable& instance();

    tresult addHandler(ICommandHandler* handler) override;
    tresult removeHandler(ICommandHandler* handler) override;
    bool interpretCommand(const CommandMsg& message, int32 mode) override;
    tresult registerCommand(const char* category, const char* name, const uchar16* title,
                            int32 flags) override;
    tresult loadCommands(IStream* stream, int32 flags) override;
    int32 countKeys(const char* category, const char* name) override;
    tresult getKey(const char* category, const char* name, int32 index, char* buffer, int32 size) override;
    tresult findCommandForKey(const char* key, char* category, int32 categorySize, char* name,
                              int32 nameSize) override;
    int32 countBoundCommands() override { return int32(bindings.size()); }
    tresult getBoundCommand(int32 index, char* category, int32 categorySize, char* name,
                            int32 nameSize) override;

    struct Definition
    {
        std::string category;
        std::string name;
        std::u16string title;
        int32 flags;
    };

    struct KeyBinding
    {
        std::string category;
        std::string name;
        std::vector<std::string> keys; // in reading order
    };

    // The key-binding editor's view of the table, inside the library.
    const std::vector<Definition>& getDefinitions() const { return definitions; }
    const std::vector<KeyBinding>& getBindings() const { return bindings; }
    // Replaces every binding at once: the editor's accepted mapping.
    void setBindings(std::vector<KeyBinding> newBindings) { bindings = std::move(newBindings); }
    // Reads a command file, all or nothing; on failure error says why and out stays as it was.
    static tresult readCommands(IStream* stream, std::vector<KeyBinding>& out, std::string& error);

private:
    const KeyBinding* findBinding(const char* category, const char* name) const;
    static tresult copyNames(const KeyBinding& binding, char* category, int32 categorySize, char* name,
                             int32 nameSize);

    std::vector<Definition> definitions;    // in registration order
    std::vector<KeyBinding> bindings;       // kept apart: a file may name commands not yet registered
    ListenerList<ICommandHandler> handlers; // newest first; each holds one reference
};

} // namespace Zyk
