#include "app/measurement/sonalyxdefinitions.h"

#include "componenttree/model/componentmodel.h"
#include "componenttree/model/consolocomponentbuilder.h"
#include "componenttree/server/servercomponent.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/kernel.h"

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

struct Definitions
{
    SharedPtr<ConsoloComponentBuilder> builder;
    bool looked = false; // once: a document that failed is not read again
    bool loaded = false;
};

Definitions& sharedDefinitions()
{
    static Definitions shared;
    return shared;
}

// The builder goes with the module's kernel, before the class registry it was made from.
void releaseDefinitions()
{
    sharedDefinitions() = Definitions();
}
const KernelTerminator releaseAtStop(releaseDefinitions, 100);

ConsoloComponentBuilder* definitions()
{
    Definitions& shared = sharedDefinitions();
    if (!shared.looked)
    {
        shared.looked = true;
        shared.builder = makeShared<ConsoloComponentBuilder>();
        shared.builder->setResolveClasses(false);
        shared.loaded = shared.builder->getModel().load(Url(String(kSonalyxDefinitionsUrl)));
    }
    return shared.loaded ? shared.builder.get() : nullptr;
}

} // namespace

bool buildSonalyxTemplate(ConsoloComponent& target, const CString& templateName)
{
    ConsoloComponentBuilder* builder = definitions();
    return builder && builder->build(target, templateName, ServerComponent::kClass);
}

} // namespace Vantorin::QX
