/*
 * Keeps one shared component model for the measurement client and builds the client's parameters
 * from it. Loading and building both go through that single model, so a document loaded beforehand
 * is the one later builds use, until the kernel terminator releases it.
 */
#include "Plugins/korviapanel/measurement/sonalyxdefinitions.h"

#include "Plugins/korviapanel/model/quillondefinitions.h"
#include "componenttree/client/remotecomponent.h"
#include "componenttree/model/consolocomponentbuilder.h"
#include "framework/core/objects/kernel.h"
#include "platform/zyktext/cstring.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

ModuleModel& definitions()
{
    static ModuleModel shared(kSonalyxDefinitionsFile);
    return shared;
}

void releaseDefinitions()
{
    definitions().release();
}
const KernelTerminator releaseAtStop(releaseDefinitions, 100);

} // namespace

bool loadSonalyxDefinitions(const IUrl& url)
{
    return definitions().load(url);
}

bool buildSonalyxClientTemplate(QX::ConsoloComponent& target)
{
    QX::ConsoloComponentBuilder& builder = definitions().getBuilder();
    // The short-circuit keeps build() from running on a model that did not load.
    return definitions().isLoaded() &&
           builder.build(target, CString(kSonalyxTemplate), QX::RemoteComponent::kClass);
}

} // namespace Vantorin::Quillon
