// The audio-device service module's entry: the one export ZykGetClassFactory. Its first call
// starts the module (its kernel and its module component, without a theme) and fills the class factory once
// with the one class registered statically, the service "ASIO Driver Support"; the driver classes come
// through the service once the host has initialised it. A module whose kernel cannot start answers null, and
// the host refuses it. Main thread only.
#include "Plugins/Ovado/asio/asiodriverservice.h"
#include "framework/module/classfactory.h"
#include "framework/module/moduleentry.h"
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

String asciiText(const char* text)
{
    String result;
    result.appendCString(kEncodingASCII, text);
    return result;
}

void registerClasses(ClassFactory& factory)
{
    factory.setAddLocalizedAttributes(true);
    factory.setVersion({asciiText(AsioDriverService::kClassName), asciiText(kModuleVersion),
                        asciiText(kModuleVendor), asciiText(kModuleLegalNotice), asciiText(kModuleUrl)});
    factory.registerClass({0, AsioDriverService::kClassID, asciiText(AsioDriverService::kCategory),
                           asciiText(AsioDriverService::kClassName), String(),
                           asciiText(AsioDriverService::kDescription)},
                          AsioDriverService::create, nullptr, nullptr);
}

} // namespace

extern "C" ZYK_EXPORT IClassFactory* ZykGetClassFactory()
{
    return getModuleClassFactory({kModuleId, kModuleVendor, AsioDriverService::kClassName, false},
                                 registerClasses);
}
