#include "Plugins/korviapanel/mixer/quillondefinitions.h"

#include "componenttree/client/remotecomponent.h"
#include "componenttree/model/componentmodel.h"
#include "componenttree/model/consolocomponentbuilder.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/kernel.h"
#include "platform/base/sharedptr.h"

#include <dlfcn.h>

#include <string>

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

struct Definitions
{
    SharedPtr<QX::ConsoloComponentBuilder> builder;
    bool loaded = false;
    bool looked = false; // beside the module, once: a document that failed is not read again
};

Definitions& sharedDefinitions()
{
    static Definitions shared;
    return shared;
}

Definitions& definitions()
{
    Definitions& shared = sharedDefinitions();
    if (!shared.builder)
        shared.builder = makeShared<QX::ConsoloComponentBuilder>();
    return shared;
}

// The builder goes with the module's kernel, before the class registry it was made from.
void releaseDefinitions()
{
    sharedDefinitions() = Definitions();
}
const KernelTerminator releaseAtStop(releaseDefinitions, 100);

// The model document in the resources folder beside the file of the module that carries this
// code; empty when the module's file is unknown.
std::string besideModule()
{
    Dl_info info{};
    static const int anchor = 0;
    if (!dladdr(&anchor, &info) || !info.dli_fname || info.dli_fname[0] != '/')
        return {};
    std::string path = info.dli_fname;
    path.resize(path.rfind('/') + 1);
    return path + kModuleResourcesFolder + "/" + kQuillonDefinitionsFile;
}

} // namespace

bool loadQuillonDefinitions(const IUrl& url)
{
    Definitions& shared = definitions();
    if (!shared.loaded)
        shared.loaded = shared.builder->getModel().load(url);
    return shared.loaded;
}

QX::ConsoloComponentBuilder& getQuillonDefinitions()
{
    Definitions& shared = definitions();
    if (!shared.loaded && !shared.looked)
    {
        shared.looked = true;
        const std::string path = besideModule();
        if (!path.empty())
        {
            Url url;
            url.fromUtf8Path(path.c_str(), IUrl::kFile);
            loadQuillonDefinitions(url);
        }
    }
    return *shared.builder;
}

std::string getQuillonDefinitionsError()
{
    QX::ConsoloComponentBuilder& builder = getQuillonDefinitions();
    if (definitions().loaded)
        return {};
    const std::string& error = builder.getModel().getLoadError();
    return error.empty() ? std::string(kQuillonDefinitionsFile) + " was not found beside the panel module"
                         : error;
}

bool buildQuillonTemplate(QX::ConsoloComponent& target, const CString& templateName)
{
    return getQuillonDefinitions().build(target, templateName, QX::RemoteComponent::kClass);
}

} // namespace Vantorin::Quillon
