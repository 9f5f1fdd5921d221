// The plug-in meta classes of the five mixer models: what the host asks about a model before
// it creates a panel. Each carries one resource, the model's device icon in the panel's theme
// ("Class:ImageResource", any sub-key: "theme://korviapanel/DeviceIcon:<codename>"), so that
// the launcher can show the mixer's picture. Created through the class factory; main thread.
#pragma once

#include "framework/module/pluginmetaclass.h"

namespace Vantorin::Quillon
{

class ZarnMetaClass : public Zyk::PluginMetaClass
{
public:
    ZarnMetaClass();
};

class OskelMetaClass : public Zyk::PluginMetaClass
{
public:
    OskelMetaClass();
};

class TuvoMetaClass : public Zyk::PluginMetaClass
{
public:
    TuvoMetaClass();
};

// The R32's.
class DraskoMetaClass : public Zyk::PluginMetaClass
{
public:
    DraskoMetaClass();
};

class MirpMetaClass : public Zyk::PluginMetaClass
{
public:
    MirpMetaClass();
};

} // namespace Vantorin::Quillon
