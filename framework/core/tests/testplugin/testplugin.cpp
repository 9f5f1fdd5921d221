// A plug-in module built like every plug-in of the program: its own copy of the framework
// core, one exported entry, loaded with RTLD_LOCAL.
#include "framework/core/tests/testplugin/pluginprobe.h"

#include "framework/core/objects/debug.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclass.h"
#include "platform/base/export.h"

using namespace Zyk;

namespace
{

// Has no behaviour of its own; its registered name is something to look up through hasClass().
class PluginOnlyClass : public Object
{
    ZYK_DECLARE_CLASS(PluginOnlyClass, Object)
};

class PluginProbe : public Object, public PluginTest::IPluginProbe
{
    ZYK_DECLARE_CLASS(PluginProbe, Object)

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        // Answers for the probe interface first and leaves all other ids to Object.
        ZYK_QUERY_INTERFACE(PluginTest::IPluginProbe, iid, object)
        return Object::queryInterface(iid, object);
    }
    // Both bases declare retain and release, so they are forwarded to Object to keep a single
    // count.
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    bool hasClass(const char* name) const override
    {
        return Kernel::instance().getClassRegistry().findClass(name) != nullptr;
    }
    const void* getCastKey() const override { return Object::getCastKey(); }
};

bool startPlugin()
{
    debugWarning("test plug-in kernel started");
    return true;
}

void stopPlugin()
{
    debugWarning("test plug-in kernel stopped");
}

const KernelInitializer initializer(startPlugin, 100, "TestPlugin");
const KernelTerminator terminator(stopPlugin, 100);

} // namespace

ZYK_DEFINE_CLASS(PluginOnlyClass, Object)
ZYK_DEFINE_CLASS(PluginProbe, Object)

extern "C" ZYK_EXPORT IUnknown* ZykTestPluginEntry()
{
    // Later calls find the kernel started and skip this; a failed start returns null and creates
    // no probe.
    if (!Kernel::instance().isStarted() && !Kernel::instance().initialize())
        return nullptr;
    // PluginProbe reaches IUnknown through both of its bases, so the cast names the path; a direct
    // conversion would be ambiguous.
    return static_cast<IObject*>(new PluginProbe);
}
