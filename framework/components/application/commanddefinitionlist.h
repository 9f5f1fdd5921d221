// CommandDefinitionList: the module's list of the commands it defines, filled by static
// initialisers (each command table of the module adds its rows) and handed to the GUI
// library's command table once, when the application starts. Created on first use and kept
// until the module ends. Main thread (and static initialisation).
#pragma once

#include "platform/base/uidbytes.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

// What the command table is told of one command.
struct CommandDefinition
{
    CString category;
    CString name;
    CString argumentText;   // empty when none
    String displayCategory; // the category translated in the "Command" scope
    String displayName;     // the name translated in the "Command" scope
    UIDBytes classID;       // all zero
    uint32 flags = 0;
};

class CommandDefinitionList
{
public:
    // Rows with this flag bit stay out of the menus and the key bindings.
    static constexpr uint32 kHiddenFlag = 1 << 2;
    static constexpr const char* kCommandScope = "Command";

    struct Entry
    {
        const char* category; // static texts
        const char* name;
        const char* argumentText; // null when none
        uint32 flags;
        Entry* next;
    };

    static CommandDefinitionList& instance();

    // Appends an entry, unless the name is empty or the flags have kHiddenFlag. The texts are
    // static and outlive the list.
    void add(const char* category, const char* name, uint32 flags, const char* argumentText);
    // Hands each entry, in list order, to the command table, with its texts translated in the
    // "Command" scope. Definitions the table knows already keep their first form.
    void registerAll();

    const Entry* getFirst() const { return first; }
    int32 count() const;

private:
    CommandDefinitionList() = default;
    ~CommandDefinitionList();

    Entry* first = nullptr;
    Entry* last = nullptr;
};

} // namespace Zyk
