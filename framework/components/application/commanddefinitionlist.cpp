#include "framework/components/application/commanddefinitionlist.h"

#include "framework/core/text/localstring.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/zykgui.h"

namespace Zyk
{

namespace
{

// The translation of a static text in the current scope.
String translated(const char* key)
{
    LocalString text(key);
    return text.getText();
}

} // namespace

CommandDefinitionList& CommandDefinitionList::instance()
{
    // Made by the first static initialiser that adds a row; lives until the module ends.
    static CommandDefinitionList list;
    return list;
}

CommandDefinitionList::~CommandDefinitionList()
{
    while (first)
        delete std::exchange(first, first->next);
}

void CommandDefinitionList::add(const char* category, const char* name, uint32 flags,
                                const char* argumentText)
{
    if (!category || !name || !*name || (flags & kHiddenFlag))
        return;
    auto* entry = new Entry{category, name, argumentText, flags, nullptr};
    if (last)
        last->next = entry;
    else
        first = entry;
    last = entry;
}

int32 CommandDefinitionList::count() const
{
    int32 n = 0;
    for (const Entry* entry = first; entry; entry = entry->next)
        ++n;
    return n;
}

void CommandDefinitionList::registerAll()
{
    const char* outerScope = LocalString::getCurrentScope();
    LocalString::beginScope(kCommandScope);
    ICommandTable& table = GetCommandTable();
    for (const Entry* entry = first; entry; entry = entry->next)
    {
        CommandDefinition definition;
        definition.category = CString(entry->category);
        definition.name = CString(entry->name);
        definition.argumentText = CString(entry->argumentText ? entry->argumentText : "");
        definition.displayCategory = translated(entry->category);
        definition.displayName = translated(entry->name);
        definition.flags = entry->flags;
        // The command table keeps the category, the name, the title and the flags; the other
        // fields are the GUI library's to use once it reads them.
        table.registerCommand(definition.category.str(), definition.name.str(),
                              definition.displayName.getChars(), int32(definition.flags));
    }
    if (outerScope)
        LocalString::beginScope(outerScope);
    else
        LocalString::endScope();
}

} // namespace Zyk
