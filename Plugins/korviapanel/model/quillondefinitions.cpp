#include "Plugins/korviapanel/model/quillondefinitions.h"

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

ModuleModel& definitions()
{
    static ModuleModel shared(kQuillonDefinitionsFile);
    return shared;
}

void releaseDefinitions()
{
    definitions().release();
}
const KernelTerminator releaseAtStop(releaseDefinitions, 100);

// The model document in the resources folder beside the file of the module that carries this
// code; empty when the module's file is unknown.
std::string besideModule(const char* file)
{
    Dl_info info{};
    static const int anchor = 0;
    if (!dladdr(&anchor, &info) || !info.dli_fname || info.dli_fname[0] != '/')
        return {};
    std::string path = info.dli_fname;
    path.resize(path.rfind('/') + 1);
    return path + kModuleResourcesFolder + "/" + file;
}

} // namespace

ModuleModel::ModuleModel(const char* file) : file(file) {}

ModuleModel::~ModuleModel() = default;

QX::ConsoloComponentBuilder& ModuleModel::made()
{
    if (!builder)
        builder = makeShared<QX::ConsoloComponentBuilder>();
    return *builder;
}

bool ModuleModel::load(const IUrl& url)
{
    QX::ConsoloComponentBuilder& reader = made();
    if (!loaded)
        loaded = reader.getModel().load(url);
    return loaded;
}

QX::ConsoloComponentBuilder& ModuleModel::getBuilder()
{
    QX::ConsoloComponentBuilder& reader = made();
    if (!loaded && !looked)
    {
        looked = true;
        const std::string path = besideModule(file);
        if (!path.empty())
        {
            Url url;
            url.fromUtf8Path(path.c_str(), IUrl::kFile);
            load(url);
        }
    }
    return reader;
}

void ModuleModel::release()
{
    builder = nullptr;
    loaded = false;
    looked = false;
}

bool loadQuillonDefinitions(const IUrl& url)
{
    return definitions().load(url);
}

QX::ConsoloComponentBuilder& getQuillonDefinitions()
{
    return definitions().getBuilder();
}

std::string getQuillonDefinitionsError()
{
    QX::ConsoloComponentBuilder& builder = getQuillonDefinitions();
    if (definitions().isLoaded())
        return {};
    const std::string& error = builder.getModel().getLoadError();
    return error.empty() ? std::string(kQuillonDefinitionsFile) + " was not found beside the panel module"
                         : error;
}

std::vector<std::string> getQuillonStringList(std::string_view id)
{
    std::vector<std::string> texts;
    if (const QX::StringListDefinition* strings = getQuillonDefinitions().getModel().findStringList(id))
        for (const auto& child : strings->getChildren())
            if (child->getKind() == QX::ModelElement::kString)
                texts.push_back(static_cast<const QX::StringDefinition&>(*child).getText());
    return texts;
}

bool buildQuillonTemplate(QX::ConsoloComponent& target, const CString& templateName)
{
    return getQuillonDefinitions().build(target, templateName, QX::RemoteComponent::kClass);
}

} // namespace Vantorin::Quillon
