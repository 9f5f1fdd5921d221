// The monitor plug-in as the host meets it: the plug-in manager loads it from a folder with its
// theme beside it and lists its one class, the framework service; started, the service
// publishes the monitor for the window class of the module's theme, which opens by its command
// and builds without a warning; stopped, it takes the monitor away again.
#include "framework/core/objects/object.h"
#include "framework/core/objects/uid.h"
#include "platform/base/icomponent.h"
#include "platform/base/icontroller.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/themes/ithememanager.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/iplugininstance.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zyk;
namespace fs = std::filesystem;

namespace
{

constexpr const char* kServiceClassID = "{3072C071-E968-49B6-94F3-90AD8E1EB408}";
constexpr const char* kMonitorUrl = "object://NetworkActivityMonitor";

UIDBytes serviceClassID()
{
    UID id;
    EXPECT_TRUE(id.fromCString(kServiceClassID));
    return id;
}

// A private folder (mode 0700) holding a copy of the built module and its theme, so that the
// plug-in scan sees the modes the test sets whatever the build tree's umask was.
class MonitorModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qxnetmonitor-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        modulePath = folder + "/qxnetmonitor.so";
        fs::copy_file(QXNETMONITOR_MODULE_PATH, modulePath);
        ::chmod(modulePath.c_str(), 0755);
        fs::copy(QXNETMONITOR_THEME_PATH, folder + "/qxnetmonitor.theme", fs::copy_options::recursive);
        GetPlugInManager().clearRefusals();
    }
    void TearDown() override
    {
        GetPlugInManager().unloadAll();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string folder;
    std::string modulePath;
};

} // namespace

TEST_F(MonitorModuleTest, EntryFillsItsFactoryOnceWithTheService)
{
    void* handle = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    auto entry = reinterpret_cast<GetClassFactoryFunction>(::dlsym(handle, kClassFactoryEntryName));
    ASSERT_NE(entry, nullptr);
    IClassFactory* first = entry();
    ASSERT_NE(first, nullptr);
    IClassFactory* second = entry();
    EXPECT_EQ(second, first);
    ASSERT_EQ(second->getNumClasses(), 1);

    ClassDesc description;
    ASSERT_TRUE(second->getClassDescription(description, 0));
    char id[UID::kTextSize];
    UID(description.classID).print(id);
    EXPECT_STREQ(id, kServiceClassID);
    EXPECT_EQ(description.category.toUtf8(), "FrameworkService");
    EXPECT_EQ(description.name.toUtf8(), "QXNET Activity Monitor");
    EXPECT_EQ(description.subCategory.toUtf8(), "");
    EXPECT_EQ(description.description.toUtf8(), "");
    EXPECT_EQ(description.flags, 0);

    ModuleVersion version;
    second->getVersion(version);
    EXPECT_EQ(version.title.toUtf8(), "QXNET Activity Monitor");
    const std::string number = version.version.toUtf8();
    EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 3) << number;
    EXPECT_EQ(version.vendor.toUtf8(), "Vantorin");
    second->release();
    first->release();
    ::dlclose(handle);
}

TEST_F(MonitorModuleTest, ServicePublishesTheMonitorForTheWindowBetweenInitializeAndTerminate)
{
    IPlugInManager& plugins = GetPlugInManager();
    ASSERT_EQ(plugins.scanFolder(folder.c_str(), "Native"), 1);
    ASSERT_EQ(plugins.countRefusals(), 0);
    IComponent* made = nullptr;
    ASSERT_EQ(plugins.createInstance(serviceClassID(), IComponent::iid, reinterpret_cast<void**>(&made)),
              kResultOk);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(UnknownPtr<IPluginInstance>{made});
    EXPECT_EQ(GetObjectTable().getObjectByUrl(kMonitorUrl), nullptr);

    // Without a desktop menu bar the service starts all the same.
    ASSERT_EQ(made->initialize(nullptr), kResultOk);
    UnknownPtr<IController> monitor{GetObjectTable().getObjectByUrl(kMonitorUrl)};
    ASSERT_TRUE(monitor);
    EXPECT_NE(monitor->findParameter(CString("autoScroll")), nullptr);
    EXPECT_NE(monitor->findParameter(CString("@numEventsSend[3]")), nullptr);
    EXPECT_NE(monitor->getObject(CString("eventList")), nullptr);
    EXPECT_NE(monitor->getObject(CString("hostFilter")), nullptr);

    // The window class of the module's theme: bound to its command and to the published monitor.
    auto* theme = static_cast<Theme*>(GetThemeManager().getTheme("qxnetmonitor"));
    ASSERT_NE(theme, nullptr);
    const Theme::WindowClass* window = theme->getWindowClass("NetworkActivity");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title, "Network Activity");
    EXPECT_EQ(window->form, "NetworkActivity");
    EXPECT_EQ(window->controller, kMonitorUrl);
    EXPECT_EQ(window->group, "Popup");
    EXPECT_EQ(window->commandCategory, "View");
    EXPECT_EQ(window->commandName, "Network Activity");
    EXPECT_NE(theme->getForm("NetworkActivity.HostFilter"), nullptr);

    // The form builds without a warning, and its trigger switches the monitor on while it lives.
    const size_t warnings = theme->getWarnings().size();
    UnknownPtr<IObject> object{monitor.get()};
    ASSERT_TRUE(object);
    {
        SharedPtr<View> view = theme->createFormView(window->form, monitor.get());
        ASSERT_TRUE(view);
        EXPECT_EQ(theme->getWarnings().size(), warnings)
            << (theme->getWarnings().empty() ? "" : theme->getWarnings().back());
        Variant enabled;
        ASSERT_TRUE(object->getProperty(enabled, CString("enabled")));
        EXPECT_EQ(enabled.asInt(), 1);
    }
    Variant enabled;
    ASSERT_TRUE(object->getProperty(enabled, CString("enabled")));
    EXPECT_EQ(enabled.asInt(), 0);

    EXPECT_EQ(made->terminate(), kResultOk);
    EXPECT_EQ(GetObjectTable().getObjectByUrl(kMonitorUrl), nullptr);
    plugins.releaseInstance(made);
}
