// The network monitor plug-in's entry: the one export ZykGetClassFactory. Its first call starts
// the module (its kernel, its module component and its theme, which holds the monitor's window)
// and fills the class factory once with the module's one class, the framework service that
// publishes the monitor. A module that cannot start answers null, and the host refuses it. The
// module's kernel stops when the host unloads the module. Main thread only.
#include "Plugins/qxnetmonitor/monitor/networkactivityservice.h"
#include "framework/module/classfactory.h"
#include "framework/module/moduleentry.h"
#include "platform/base/export.h"
#include "platform/base/uidbytes.h"

using namespace Zyk;

namespace Vantorin::QX
{

namespace
{

constexpr const char* kModuleId = "qxnetmonitor";
constexpr const char* kModuleTitle = "QXNET Activity Monitor";
constexpr const char* kModuleVersion = "1.0.2.30286";
constexpr const char* kModuleVendor = "Vantorin";
constexpr const char* kModuleLegalNotice = "Copyright (c) Vantorin. All rights reserved.";
constexpr const char* kModuleUrl = "https://www.vantorin.example";
constexpr const char* kServiceCategory = "FrameworkService";
// {3072C071-E968-49B6-94F3-90AD8E1EB408}
constexpr UIDBytes kServiceClassID{0x3072C071, 0xE968, 0x49B6, 0x94, 0xF3, 0x90,
                                   0xAD,       0x8E,   0x1E,   0xB4, 0x08};

void registerClasses(ClassFactory& factory)
{
    factory.setVersion({kModuleTitle, kModuleVersion, kModuleVendor, kModuleLegalNotice, kModuleUrl});
    factory.registerClass({0, kServiceClassID, kServiceCategory, kModuleTitle, "", ""},
                          PluginConstructor<NetworkActivityService, IComponent>, nullptr, nullptr);
}

} // namespace

} // namespace Vantorin::QX

extern "C" ZYK_EXPORT IClassFactory* ZykGetClassFactory()
{
    using namespace Vantorin::QX;
    return getModuleClassFactory({kModuleId, kModuleVendor, kModuleTitle}, registerClasses);
}
