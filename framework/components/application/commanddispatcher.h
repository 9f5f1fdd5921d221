// CommandDispatcher: a class's static table of the commands it answers, each row naming the
// member operation that handles it. A component's interpretCommand asks its class's table;
// the operation itself answers only whether it would handle the command when the record is
// marked check-only. Rows are static data; the table ends with a row without a category.
#pragma once

#include "framework/components/application/commanddefinitionlist.h"
#include "platform/zykgui/commands/commandmsg.h"

#include <cstring>

namespace Zyk
{

template <class Target>
class CommandDispatcher
{
public:
    using Handler = bool (Target::*)(const CommandMsg&);

    struct Row
    {
        const char* category; // null ends the table
        const char* name;     // empty: any name of the category
        Handler handler;
        uint32 flags;
        const char* argumentText; // null when none
    };

    explicit constexpr CommandDispatcher(const Row* rows) : rows(rows) {}

    // The first row whose category equals the command's and whose name is empty or equal (byte
    // for byte) runs; its answer is the result. False when no row matches.
    bool dispatch(Target& target, const CommandMsg& message) const
    {
        const char* category = message.category.str();
        const char* name = message.name.str();
        if (!category || !name)
            return false;
        for (const Row* row = rows; row->category; ++row)
            if (std::strcmp(row->category, category) == 0 &&
                (!*row->name || std::strcmp(row->name, name) == 0))
                return (target.*row->handler)(message);
        return false;
    }

    // Adds every row to the module's static command definitions (during static
    // initialisation), in table order.
    void addDefinitions() const
    {
        for (const Row* row = rows; row->category; ++row)
            CommandDefinitionList::instance().add(row->category, row->name, row->flags, row->argumentText);
    }

    const Row* getRows() const { return rows; }

private:
    const Row* rows;
};

} // namespace Zyk
