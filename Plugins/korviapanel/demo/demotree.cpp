#include "Plugins/korviapanel/demo/demotree.h"

#include "Plugins/korviapanel/model/quillondefinitions.h"
#include "componenttree/model/consolocomponentbuilder.h"
#include "componenttree/server/servercomponent.h"

namespace Vantorin::Quillon
{

bool buildDemoTree(QX::ConsoloComponent& root, const char* templateName)
{
    // The builder is the module's: the panels built after this one resolve their classes again.
    QX::ConsoloComponentBuilder& builder = getQuillonDefinitions();
    const bool resolving = builder.getResolveClasses();
    builder.setResolveClasses(false);
    const bool built = builder.build(root, Zyk::CString(templateName), QX::ServerComponent::kClass);
    builder.setResolveClasses(resolving);
    return built;
}

} // namespace Vantorin::Quillon
