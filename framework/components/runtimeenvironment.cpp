#include "framework/components/runtimeenvironment.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/text/localstring.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <vector>

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT(RuntimeEnvironment, Component)

namespace
{

constexpr int32 kRuntimePriority = 900;

// The root exists before the kernel runs its hooks.
[[maybe_unused]] const bool rootBuilt = (RuntimeEnvironment::instance(), true);
const KernelInitializer runtimeInitializer(&RuntimeEnvironment::startRuntime, kRuntimePriority, "Runtime");
const KernelTerminator runtimeTerminator(&RuntimeEnvironment::stopRuntime, kRuntimePriority);

} // namespace

RuntimeEnvironment& RuntimeEnvironment::instance()
{
    static RuntimeEnvironment root;
    return root;
}

RuntimeEnvironment::RuntimeEnvironment() : Component(String("root")) {}

bool RuntimeEnvironment::startRuntime()
{
    RuntimeEnvironment& root = instance();
    return root.initialize(static_cast<IComponent*>(&root)) == kResultOk;
}

void RuntimeEnvironment::stopRuntime()
{
    RuntimeEnvironment& root = instance();
    root.terminate();
    Message destroyed("destroyed");
    root.signal(destroyed);
    root.removeAll();
}

tresult RuntimeEnvironment::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IApplicationInfo, iid, object)
    return Component::queryInterface(iid, object);
}

void RuntimeEnvironment::getApplicationInfo(ApplicationInfo& info)
{
    info = ApplicationInfo();
    info.id.appendCString(kEncodingASCII, applicationId.str());
    info.title = getDisplayTitle();
    info.version = version;
    info.company = company;
}

bool RuntimeEnvironment::loadStrings(const Attributes* variables)
{
    // The texts live in these lists until the locale manager has taken its copies.
    std::vector<MutableCString> names;
    std::vector<MutableCString> values;
    int32 count = variables ? variables->countAttributes() : 0;
    names.resize(size_t(count));
    values.resize(size_t(count));
    std::vector<TranslationVariable> list;
    for (int32 i = 0; i < count; ++i)
    {
        String text;
        if (!variables->getAttributeName(names[size_t(i)], i))
            continue;
        variables->getString(names[size_t(i)], text);
        values[size_t(i)] = MutableCString(text, kEncodingUTF8);
        list.push_back({names[size_t(i)].str(), values[size_t(i)].str()});
    }
    ITranslationTable* table = GetLocaleManager().loadStrings(
        Kernel::getModuleReference(), applicationId.str(), list.data(), int32(list.size()));
    if (!table)
        return true;
    if (loadedStrings)
        GetLocaleManager().unloadStrings(loadedStrings);
    loadedStrings = table;
    LocalString::setStringTable(table);
    return true;
}

void RuntimeEnvironment::unloadStrings()
{
    if (!loadedStrings)
        return;
    LocalString::resetStringTable();
    GetLocaleManager().unloadStrings(loadedStrings);
    loadedStrings = nullptr;
}

void RuntimeEnvironment::getObjectUrl(Url& url, const String& path) const
{
    String host;
    host.appendCString(kEncodingASCII, applicationId.str());
    url.setProtocol(String("object"));
    url.setHostName(host);
    url.setPath(path, IUrl::kFile);
}

} // namespace Zyk
