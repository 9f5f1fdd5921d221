#include "framework/module/commandregistration.h"

#include "framework/core/text/localstring.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/zykgui.h"

#include <vector>

namespace Zyk
{

namespace
{

constexpr const char* kCommandScope = "Command";

struct Definition
{
    const char* category;
    const char* name;
    int32 flags;
};

// Built on first use: static definitions may be made before this file's own statics.
std::vector<Definition>& definitions()
{
    static std::vector<Definition> list;
    return list;
}

} // namespace

CommandRegistration::CommandRegistration(const char* category, const char* name, int32 flags)
{
    definitions().push_back({category, name, flags});
}

void registerCommands()
{
    // Runs during the module's static initialisation, possibly inside another text scope.
    const char* outerScope = LocalString::getCurrentScope();
    LocalString::beginScope(kCommandScope);
    ICommandTable& table = GetCommandTable();
    for (const Definition& definition : definitions())
    {
        LocalString title(definition.name);
        table.registerCommand(definition.category, definition.name, title.getText().getChars(),
                              definition.flags);
    }
    if (outerScope)
        LocalString::beginScope(outerScope);
    else
        LocalString::endScope();
}

} // namespace Zyk
