// The panel plug-in's entry: the one export ZykGetClassFactory. Its first call starts the module
// (the module's kernel, its module component and its theme, which every panel draws from) and
// fills the class factory once with the module's classes in a fixed order: the framework
// service, per mixer model its control panel and its meta class, then the demo mixers. A module
// that cannot start answers null, and the host refuses it. The module's kernel stops when the
// host unloads the module. Main thread only.
#include "Plugins/korviapanel/demo/kvdemomodels.h"
#include "Plugins/korviapanel/mixer/kvmixermodels.h"
#include "Plugins/korviapanel/model/korviapanelclasses.h"
#include "Plugins/korviapanel/model/kvmetaclass.h"
#include "Plugins/korviapanel/rack/kvrackdemo.h"
#include "Plugins/korviapanel/rack/kvrackmodels.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/objects/uid.h"
#include "framework/module/classfactory.h"
#include "framework/module/moduleentry.h"
#include "framework/module/moduleservice.h"
#include "platform/base/export.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"
#include "platform/zyktext/variant.h"

#include <iterator>

using namespace Zyk;

namespace Vantorin::Quillon
{

namespace
{

UIDBytes classIdOf(const char* text)
{
    UID id;
    id.fromCString(text);
    return id;
}

String asciiText(const char* text)
{
    String result;
    result.appendCString(kEncodingASCII, text);
    return result;
}

using CreateFunction = ClassFactory::CreateFunction;

// The control panel create functions, in the order of kMixerModels.
constexpr CreateFunction kPanelConstructors[] = {PluginConstructor<ZarnMixerComponent, QX::IControlPanel>,
                                                 PluginConstructor<OskelMixerComponent, QX::IControlPanel>,
                                                 PluginConstructor<TuvoMixerComponent, QX::IControlPanel>,
                                                 PluginConstructor<VelkMixerComponent, QX::IControlPanel>,
                                                 PluginConstructor<MirpMixerComponent, QX::IControlPanel>};
static_assert(std::size(kPanelConstructors) == std::size(kMixerModels));

// The demo mixer create functions, in the order of kDemoMixers.
constexpr CreateFunction kDemoConstructors[] = {PluginConstructor<ZarnDemoServerComponent, IComponent>,
                                                PluginConstructor<VelkDemoServerComponent, IComponent>};
static_assert(std::size(kDemoConstructors) == std::size(kDemoMixers));

// The meta class create functions, in the order of kMixerModels.
constexpr CreateFunction kMetaClassConstructors[] = {
    PluginConstructor<ZarnMetaClass, IPluginMetaClass>, PluginConstructor<OskelMetaClass, IPluginMetaClass>,
    PluginConstructor<TuvoMetaClass, IPluginMetaClass>, PluginConstructor<DraskoMetaClass, IPluginMetaClass>,
    PluginConstructor<MirpMetaClass, IPluginMetaClass>};
static_assert(std::size(kMetaClassConstructors) == std::size(kMixerModels));

// A model's control panel, with the attributes the host reads before it creates anything, then
// its meta class. Both carry the model's name.
void registerModel(ClassFactory& factory, const MixerModel& model, CreateFunction createPanel,
                   CreateFunction createMetaClass)
{
    auto attributes = SharedPtr<Attributes>::adopt(new Attributes);
    attributes->setAttribute(CString(kRevisionAttribute), Variant(int32(kControlPanelRevision)), 0);
    attributes->setAttribute(CString(kMetaClassIDAttribute), Variant(asciiText(model.metaClassID)), 0);
    attributes->setAttribute(CString(kDeviceFamilyAttribute), Variant(asciiText(model.deviceFamily)), 0);
    factory.registerClass({0, classIdOf(model.panelClassID), kControlPanelCategory, model.name, "", ""},
                          createPanel, nullptr, attributes.get());
    factory.registerClass({0, classIdOf(model.metaClassID), kMetaClassCategory, model.name, "", ""},
                          createMetaClass, nullptr, nullptr);
}

void registerClasses(ClassFactory& factory)
{
    factory.setVersion({kModuleTitle, kModuleVersion, kModuleVendor, kModuleLegalNotice, kModuleUrl});
    factory.registerClass(
        {0, classIdOf(kFrameworkServiceClassID), kFrameworkServiceCategory, kModuleTitle, "", ""},
        PluginConstructor<ModuleService, IComponent>, nullptr, nullptr);
    for (size_t i = 0; i < std::size(kMixerModels); i++)
        registerModel(factory, kMixerModels[i], kPanelConstructors[i], kMetaClassConstructors[i]);
    for (size_t i = 0; i < std::size(kDemoMixers); i++)
        factory.registerClass(
            {0, classIdOf(kDemoMixers[i].classID), kDemoServerCategory, kDemoMixers[i].name, "", ""},
            kDemoConstructors[i], nullptr, nullptr);
}

} // namespace

} // namespace Vantorin::Quillon

extern "C" ZYK_EXPORT IClassFactory* ZykGetClassFactory()
{
    using namespace Vantorin::Quillon;
    return getModuleClassFactory({kModuleId, kModuleVendor, kModuleTitle}, registerClasses);
}
