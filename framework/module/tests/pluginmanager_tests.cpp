// The plug-in road end to end: the system library's plug-in manager scans a folder, loads the
// test module (its own framework copy, its own kernel), lists, creates and releases its classes,
// and unloads it; modules that others could write or that fail to start are refused.
#include "framework/components/component.h"
#include "framework/core/archives/attributes.h"
#include "framework/module/pluginmetainfo.h"
#include "framework/module/tests/testmodule/testmodule.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zyk;
using namespace Zyk::ModuleTest;
namespace fs = std::filesystem;

namespace
{

int32 referencesOf(IUnknown& object)
{
    const int32 count = object.retain();
    object.release();
    return count - 1;
}

bool hasWarning(const std::string& text)
{
    char buffer[512];
    for (int32 i = 0; i < DebugCountWarnings(); i++)
        if (DebugGetWarning(i, buffer, sizeof(buffer), nullptr) == kResultOk && text == buffer)
            return true;
    return false;
}

std::string refusal(int32 index)
{
    char buffer[1024] = {};
    return GetPlugInManager().getRefusal(index, buffer, sizeof(buffer)) ? buffer : "";
}

// A private folder (mode 0700, ours) into which a test copies the modules it scans, so the
// checks see the modes the test sets whatever the build tree's umask was.
class PlugInManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zyk-plugins-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        GetPlugInManager().clearRefusals();
        DebugClearWarnings();
        // The platform layers offer classes of their own (the GUI library's progress object),
        // listed before any scanned module's.
        layerClasses = GetPlugInManager().countClasses();
    }
    void TearDown() override
    {
        GetPlugInManager().unloadAll();
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, ignored);
        fs::remove_all(folder, ignored);
    }

    std::string place(const char* source, const char* name, mode_t mode = 0755)
    {
        std::string target = folder + "/" + name;
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        ::chmod(target.c_str(), mode);
        return target;
    }

    std::string folder;
    int32 layerClasses = 0;
};

} // namespace

TEST_F(PlugInManagerTest, TestModuleIsFoundListedCreatedAndUnloaded)
{
    IPlugInManager& manager = GetPlugInManager();
    const std::string path = place(ZYK_TEST_MODULE_PATH, "testmodule.so");
    ASSERT_EQ(manager.scanFolder(folder.c_str(), "Native"), 1);
    EXPECT_EQ(manager.countRefusals(), 0);
    EXPECT_TRUE(hasWarning(kKernelStartedText));
    ASSERT_EQ(manager.countClasses(), layerClasses + 2);

    ClassDesc description;
    ASSERT_TRUE(manager.getClassDescription(description, layerClasses));
    EXPECT_EQ(description.category.toUtf8(), "FrameworkService");
    ASSERT_TRUE(manager.findClassDescription(description, kPanelClassID));
    EXPECT_EQ(description.category.toUtf8(), "ControlPanel");
    EXPECT_EQ(description.name.toUtf8(), "TestPanel");
    EXPECT_EQ(description.subCategory.toUtf8(), "Mixers");

    {
        // The list shares the module's objects: it goes before the module does.
        auto attributes = SharedPtr<Attributes>::adopt(new Attributes);
        ASSERT_TRUE(manager.getClassAttributes(*static_cast<IAttributes*>(attributes.get()), kPanelClassID));
        Variant revision;
        ASSERT_TRUE(attributes->getAttribute(revision, CString("Class:Revision")));
        EXPECT_EQ(revision.asInt(), 1);
        const AttributeReader& reader = *attributes;
        EXPECT_NE(reader.getObject(CString("Class:TextResource")), nullptr);
    }

    // The presentation of the class: its description file, each line ended by "\r\n"; no image,
    // as the class names none.
    PlugInMetaInfo info;
    ASSERT_TRUE(info.load(kPanelClassID));
    EXPECT_EQ(info.getDescription().toUtf8(), "First line\r\nSecond line\r\n");
    EXPECT_EQ(info.getImage(), nullptr);
    EXPECT_TRUE(info.load(kServiceClassID)); // known, without attributes
    EXPECT_TRUE(info.getDescription().isEmpty());

    void* object = nullptr;
    ASSERT_EQ(manager.createInstance(kPanelClassID, IModuleProbe::iid, &object), kResultOk);
    auto* probe = static_cast<IModuleProbe*>(object);
    EXPECT_EQ(probe->countLiveObjects(), 1);
    // The module's own registry holds its statically registered classes and the framework's.
    EXPECT_TRUE(probe->hasClass(kStaticOnlyClassName));
    EXPECT_TRUE(probe->hasClass("PlugInClass"));
    EXPECT_FALSE(probe->hasClass("ModuleComponent")); // a module makes it itself, never by name
    // The trigger classes have their records with their parents, and none is made by name.
    const std::pair<const char*, const char*> hiddenClasses[] = {
        {"Trigger", "Object"},
        {"EventTrigger", "Trigger"},
        {"PropertyTrigger", "Trigger"},
        {"TriggerAction", "Object"},
        {"MethodInvoker", "TriggerAction"},
        {"PropertySetter", "TriggerAction"},
        {"DeferredTrigger", "Object"},
        {"ModuleComponent", "Component"},
    };
    for (const auto& [name, parent] : hiddenClasses)
    {
        const char* reported = probe->getParentClassName(name);
        EXPECT_STREQ(reported, parent) << name;
        EXPECT_FALSE(probe->hasClass(name)) << name;
    }
    // The portable formatters register first and the named formatters last, so a library name
    // never hides a framework one.
    EXPECT_TRUE(probe->namedFormattersCameLast());
    EXPECT_TRUE(probe->isPortableFormatter("percent"));

    // Failed creations answer their codes and leave nothing alive.
    object = nullptr;
    constexpr UIDBytes kUnknownClassID{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(manager.createInstance(kUnknownClassID, IUnknown::iid, &object), tresult(0x80040154u));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(manager.createInstance(kPanelClassID, IMissing::iid, &object), tresult(0x80004002u));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(probe->countLiveObjects(), 1);

    // An instance given back is gone; one kept is released by the unload. The service keeps
    // the context it is started with until it is stopped.
    ASSERT_EQ(manager.createInstance(kServiceClassID, IComponent::iid, &object), kResultOk);
    EXPECT_EQ(probe->countLiveObjects(), 2);
    auto* service = static_cast<IComponent*>(object);
    auto context = SharedPtr<Attributes>::adopt(new Attributes);
    EXPECT_EQ(service->initialize(static_cast<IAttributes*>(context.get())), kResultOk);
    EXPECT_EQ(referencesOf(*static_cast<IAttributes*>(context.get())), 2);
    EXPECT_TRUE(service->canTerminate());
    EXPECT_EQ(service->terminate(), kResultOk);
    EXPECT_EQ(referencesOf(*static_cast<IAttributes*>(context.get())), 1);
    EXPECT_EQ(manager.releaseInstance(static_cast<IUnknown*>(object)), kResultOk);
    EXPECT_EQ(probe->countLiveObjects(), 1);

    EXPECT_EQ(manager.unloadModule(path.c_str()), kResultOk);
    EXPECT_TRUE(hasWarning(kKernelStoppedText));
    EXPECT_EQ(manager.countClasses(), layerClasses);
    EXPECT_EQ(manager.countModules(), 0);
    EXPECT_EQ(manager.unloadModule(path.c_str()), kResultFalse);
    EXPECT_FALSE(info.load(kPanelClassID));
    EXPECT_TRUE(info.getDescription().isEmpty());
}

TEST_F(PlugInManagerTest, FilesOthersCanWriteAreRefusedWithTheirReason)
{
    IPlugInManager& manager = GetPlugInManager();
    const std::string path = place(ZYK_TEST_MODULE_PATH, "testmodule.so", 0775);
    EXPECT_EQ(manager.scanFolder(folder.c_str(), "Native"), 0);
    ASSERT_EQ(manager.countRefusals(), 1);
    EXPECT_EQ(refusal(0), path + ": writable by group or others");
    EXPECT_EQ(manager.countClasses(), layerClasses);
    EXPECT_FALSE(hasWarning(kKernelStartedText)); // never loaded

    manager.clearRefusals();
    ::chmod(path.c_str(), 0755);
    ::chmod(folder.c_str(), 0707);
    EXPECT_EQ(manager.scanFolder(folder.c_str(), "Native"), -1);
    ASSERT_EQ(manager.countRefusals(), 1);
    EXPECT_EQ(refusal(0), folder + ": writable by group or others");
    EXPECT_EQ(manager.countClasses(), layerClasses);
}

TEST_F(PlugInManagerTest, ModulesThatCannotStartAreUnloadedAndListNothing)
{
    IPlugInManager& manager = GetPlugInManager();
    const std::string failing = place(ZYK_TEST_MODULE_FAILING_PATH, "a-failing.so");
    const std::string entryless = place(ZYK_TEST_MODULE_ENTRYLESS_PATH, "b-entryless.so");
    const std::string good = place(ZYK_TEST_MODULE_PATH, "c-good.so");
    EXPECT_EQ(manager.scanFolder(folder.c_str(), "Native"), 1);
    ASSERT_EQ(manager.countRefusals(), 2);
    EXPECT_EQ(refusal(0), failing + ": its entry answered no class factory (the module failed to start)");
    EXPECT_EQ(refusal(1), entryless + ": has no entry ZykGetClassFactory");
    // The failing module started its kernel, stopped it again, and left no class behind.
    EXPECT_TRUE(hasWarning(kKernelStoppedText));
    EXPECT_EQ(manager.countModules(), 1);
    EXPECT_EQ(manager.countClasses(), layerClasses + 2);
    ClassDesc description;
    ASSERT_TRUE(manager.findClassDescription(description, kPanelClassID));
}

// The host may call the entry more than once: each call answers one more reference on the same
// factory, and the classes are registered only by the first.
TEST(ModuleEntry, SecondCallDoesNotRegisterAgain)
{
    void* handle = ::dlopen(ZYK_TEST_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    auto entry = reinterpret_cast<GetClassFactoryFunction>(::dlsym(handle, kClassFactoryEntryName));
    ASSERT_NE(entry, nullptr);
    DebugClearWarnings();
    auto first = SharedPtr<IClassFactory>::adopt(entry());
    auto second = SharedPtr<IClassFactory>::adopt(entry());
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(second->getNumClasses(), 2);
    EXPECT_FALSE(hasWarning("UID conflict on class registration: TestPanel (ControlPanel Mixers)"));
    ModuleVersion version;
    second->getVersion(version);
    EXPECT_EQ(version.title.toUtf8(), "Test Module");
    first.reset();
    second.reset();
    ::dlclose(handle);
}

TEST_F(PlugInManagerTest, FilesOfAnotherOwnerAreRefusedWithTheirReason)
{
    IPlugInManager& manager = GetPlugInManager();
    const std::string path = place(ZYK_TEST_MODULE_PATH, "testmodule.so");
    // Only root can give a file away; other users cannot make this case.
    constexpr uid_t kSomeOtherUser = 54321;
    if (::geteuid() != 0 || ::chown(path.c_str(), kSomeOtherUser, gid_t(-1)) != 0)
        GTEST_SKIP() << "needs root to hand the module to another user";
    EXPECT_EQ(manager.scanFolder(folder.c_str(), "Native"), 0);
    ASSERT_EQ(manager.countRefusals(), 1);
    EXPECT_EQ(refusal(0), path + ": owned by neither root nor the running user");
    EXPECT_EQ(manager.countClasses(), layerClasses);
}
