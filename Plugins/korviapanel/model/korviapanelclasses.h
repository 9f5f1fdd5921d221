// The classes the panel plug-in offers the host through its class factory: the framework
// service, per mixer model a control panel with its plug-in meta class, and the demo mixers.
// The host names a model by its "ControlPanel" class UID (its device records, the hardware-
// access plug-in and the demo mixers use the same five), so these texts are fixed.
#pragma once

namespace Vantorin::Quillon
{

constexpr const char* kModuleId = "korviapanel";
constexpr const char* kModuleVendor = "Vantorin";
constexpr const char* kModuleTitle = "Korvia NX Control Panel";
constexpr const char* kModuleVersion = "1.0.14.30286";
constexpr const char* kModuleLegalNotice = "Copyright (c) Vantorin. All rights reserved.";
constexpr const char* kModuleUrl = "https://www.vantorin.example";

constexpr const char* kFrameworkServiceCategory = "FrameworkService";
constexpr const char* kFrameworkServiceClassID = "{42DAAE99-EBB7-404C-8D97-389F7DE7CB92}";

constexpr const char* kControlPanelCategory = "ControlPanel";
constexpr const char* kMetaClassCategory = "MetaClass";
constexpr const char* kDemoServerCategory = "DemoServer";

// Class attributes of a control panel, read by the host before it creates anything.
constexpr const char* kRevisionAttribute = "Class:Revision";
constexpr const char* kMetaClassIDAttribute = "Class:MetaClassID";
constexpr const char* kDeviceFamilyAttribute = "DeviceFamily";
constexpr int kControlPanelRevision = 1;
constexpr const char* kRackMixerFamily = "RackMixer";

// The meta classes' one resource: the model's device icon in the module's theme.
constexpr const char* kImageResourceKey = "Class:ImageResource";
constexpr const char* kThemeProtocol = "theme";
constexpr const char* kDeviceIconPrefix = "DeviceIcon:";

struct MixerModel
{
    const char* codename;
    const char* name;         // of both classes
    const char* panelClassID; // category "ControlPanel"
    const char* metaClassID;  // category "MetaClass"
    const char* deviceFamily; // empty for the consoles
};

// In registration order: the three consoles, then the two racks.
constexpr MixerModel kMixerModels[] = {
    {"Zarn", "Korvia C32NX", "{BB9778E4-DF19-53E6-BCF3-8030F2435095}",
     "{B0872439-C796-4A71-9BD1-D22E8511D2E2}", ""},
    {"Oskel", "Korvia C24NX", "{62BA428D-20C2-B56A-1367-65DCDCA5D997}",
     "{5F44C5B4-FC3B-490B-B1D1-C09A5574F51F}", ""},
    {"Tuvo", "Korvia C16NX", "{49B355DA-B610-40A0-9955-EAB6F6DEADD7}",
     "{EE4ADBF5-7A06-46A7-8BAC-A27852023C5B}", ""},
    {"Velk", "Korvia R32 NX", "{49B355DA-B611-40A0-9955-EAB6F6DEACC7}",
     "{BFF48807-FD1E-48A3-8AE6-626DC56A53F7}", kRackMixerFamily},
    {"Mirp", "Korvia R16 NX", "{49B355DA-B612-40A0-9955-EAB6F6DEACB7}",
     "{0D94813A-2803-48C6-B87D-44A4CA31A04D}", kRackMixerFamily},
};

struct DemoMixer
{
    const char* name;
    const char* classID; // category "DemoServer"
};

// Registered after the models.
constexpr DemoMixer kDemoMixers[] = {
    {"Korvia C32NX", "{ED7DC147-5C1F-4E91-9F88-79C06A6E5615}"},
    {"Korvia R32 NX", "{2085097B-F2C2-4F45-84F2-3F354EE31DAB}"},
};

} // namespace Vantorin::Quillon
