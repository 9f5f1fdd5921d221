// The audio-device service module's entry: the one export ZykGetClassFactory. Its first call
// starts the module (its kernel and its module component) and fills the class factory once with
// the one class registered statically, the service "ASIO Driver Support"; the driver classes
// come through the service once the host has initialised it. A module whose kernel cannot start
// answers null, and the host refuses it. Main thread only.
#include "Plugins/Ovado/asio/asiodriverservice.h"
#include "framework/core/objects/kernel.h"
#include "framework/module/classfactory.h"
#include "framework/module/modulecomponent.h"
#include "platform/base/export.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"

using namespace Zyk;

namespace
{

constexpr const char* kModuleId = "Ovado";
constexpr const char* kModuleVendor = "Vantorin";
constexpr const char* kModuleVersion = "1.0.14.30286";
constexpr const char* kModuleLegalNotice = "Copyright (c) Vantorin. All rights reserved.";
constexpr const char* kModuleUrl = "https://www.vantorin.example";

enum class ModuleState
{
    kNotStarted,
    kRunning,
    kRefused,
};

ModuleState moduleState = ModuleState::kNotStarted;

String asciiText(const char* text)
{
    String result;
    result.appendCString(kEncodingASCII, text);
    return result;
}

bool startModule()
{
    Kernel& kernel = Kernel::instance();
    if (!kernel.initialize())
    {
        kernel.terminate();
        return false;
    }
    // The module root takes the component's construction reference; a module without memory
    // for it simply has none.
    new (std::nothrow) ModuleComponent(CString(kModuleId), asciiText(kModuleVendor),
                                       asciiText(AsioDriverService::kClassName));
    return true;
}

} // namespace

extern "C" ZYK_EXPORT IClassFactory* ZykGetClassFactory()
{
    if (moduleState == ModuleState::kRefused)
        return nullptr;
    if (moduleState == ModuleState::kNotStarted)
    {
        moduleState = startModule() ? ModuleState::kRunning : ModuleState::kRefused;
        if (moduleState == ModuleState::kRefused)
            return nullptr;
    }
    ClassFactory* factory = ClassFactory::instance();
    if (!factory)
        return nullptr;
    if (factory->isEmpty())
    {
        factory->setAddLocalizedAttributes(true);
        factory->setVersion({asciiText(AsioDriverService::kClassName), asciiText(kModuleVersion),
                             asciiText(kModuleVendor), asciiText(kModuleLegalNotice), asciiText(kModuleUrl)});
        factory->registerClass({0, AsioDriverService::kClassID, asciiText(AsioDriverService::kCategory),
                                asciiText(AsioDriverService::kClassName), String(),
                                asciiText(AsioDriverService::kDescription)},
                               AsioDriverService::create, nullptr, nullptr);
    }
    return factory;
}
