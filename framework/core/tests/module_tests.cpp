// How a module keeps its own framework: a plug-in's classes, kernel and cast key stay its own.
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclass.h"
#include "framework/core/tests/testplugin/pluginprobe.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <set>
#include <string>

using namespace Zyk;

namespace
{

class HostOnlyClass : public Object
{
    ZYK_DECLARE_CLASS(HostOnlyClass, Object)
};
ZYK_DEFINE_CLASS(HostOnlyClass, Object)

bool hostStarted = false;
bool hostStopped = false;
const KernelInitializer hostInitializer([] { return hostStarted = true; }, 900, "Runtime");
const KernelTerminator hostTerminator([] { hostStopped = true; }, 900);

std::string lastWarning()
{
    char buffer[256];
    return DebugGetWarning(0, buffer, sizeof(buffer), nullptr) == kResultOk ? buffer : "<none>";
}

std::set<std::string> exportedSymbols(const char* path)
{
    std::set<std::string> names;
    std::string command = std::string("nm -D --defined-only '") + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe))
    {
        std::string text(line);
        auto end = text.find_last_not_of("\r\n");
        auto start = text.find_last_of(' ');
        if (start != std::string::npos && end != std::string::npos && end > start)
            names.insert(text.substr(start + 1, end - start));
    }
    pclose(pipe);
    return names;
}

} // namespace

// Nothing in this program refers to StringList: its record is made only by the static
// initialiser of the framework's own object file, which the object library always links.
TEST(Registration, ClassOfAnUnreferencedObjectFileIsFoundByName)
{
    MetaClass* stringList = Kernel::instance().getClassRegistry().findClass("StringList");
    ASSERT_NE(stringList, nullptr);
    auto object = SharedPtr<Object>::adopt(stringList->createObject());
    ASSERT_TRUE(object);
    EXPECT_STREQ(object->getMetaClass().getClassName(), "StringList");
}

namespace
{

void checkPluginKeepsItsOwnFramework()
{
    EXPECT_EQ(exportedSymbols(ZYK_TEST_PLUGIN_PATH), std::set<std::string>{"ZykTestPluginEntry"});

    ASSERT_TRUE(Kernel::instance().initialize());
    EXPECT_TRUE(hostStarted);

    DebugClearWarnings();
    void* module = dlopen(ZYK_TEST_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto entry = reinterpret_cast<PluginTest::PluginEntry>(dlsym(module, PluginTest::kPluginEntryName));
    ASSERT_NE(entry, nullptr);
    {
        auto probeObject = SharedPtr<IUnknown>::adopt(entry());
        ASSERT_TRUE(probeObject);
        EXPECT_EQ(lastWarning(), "test plug-in kernel started");

        UnknownPtr<PluginTest::IPluginProbe> probe(probeObject.get());
        ASSERT_TRUE(bool(probe));
        // Each registry knows only its own module's classes.
        EXPECT_TRUE(probe->hasClass("PluginOnlyClass"));
        EXPECT_FALSE(probe->hasClass("HostOnlyClass"));
        EXPECT_EQ(Kernel::instance().getClassRegistry().findClass("PluginOnlyClass"), nullptr);
        EXPECT_NE(Kernel::instance().getClassRegistry().findClass("HostOnlyClass"), nullptr);

        // The plug-in's object is a framework object, but not one of this module.
        EXPECT_NE(probe->getCastKey(), Object::getCastKey());
        void* cast = nullptr;
        EXPECT_EQ(probeObject->queryInterface(IObjectCast::iid, &cast), kResultOk);
        EXPECT_EQ(Object::castFrom(probeObject.get()), nullptr);
        EXPECT_EQ(unknown_cast<Object>(probeObject.get()), nullptr);

        // Its interfaces work across the boundary.
        UnknownPtr<IObject> object(probeObject.get());
        ASSERT_TRUE(bool(object));
        ITypeInfo* type = object->getTypeInfo();
        EXPECT_STREQ(type->getClassName(), "PluginProbe");
        EXPECT_NE(type->getModuleReference(), Kernel::getModuleReference());
    }
    EXPECT_EQ(dlclose(module), 0);
    EXPECT_EQ(lastWarning(), "test plug-in kernel stopped");

    Kernel::instance().terminate();
    EXPECT_TRUE(hostStopped);
}

} // namespace

// The kernel's terminate frees what the static registrations made, and they run once per
// process: the start and stop run in a child process, so that the registry stays for the tests
// that come after (and for a second run of this one).
TEST(Module, PluginKeepsItsOwnFramework)
{
    EXPECT_EXIT(
        {
            checkPluginKeepsItsOwnFramework();
            std::fflush(stdout);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A plug-in that is loaded and closed without a call of its entry never started its kernel, yet
// its static registrations made one: the unload frees it without running the shut-down hooks.
TEST(Module, PluginUnloadedWithoutStartFreesItsKernelAndStopsNothing)
{
    DebugClearWarnings();
    void* module = dlopen(ZYK_TEST_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_EQ(dlclose(module), 0);
    EXPECT_EQ(lastWarning(), "<none>");
#ifdef __SANITIZE_ADDRESS__
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}
