// The service manager starts the services a loaded module offers ("FrameworkService" and
// "UserService" classes) with the host's context and stops them last to first.
#include "framework/module/tests/testmodule/testmodule.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iservicemanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Zyk;
using namespace Zyk::ModuleTest;
namespace fs = std::filesystem;

namespace
{

// Lives as a member of the fixture and not on the heap, so references taken by the services must
// not delete it.
class HostContext final : public Uncounted<IServiceLog>
{
public:
    std::vector<std::string> events;
    // The text is copied into a string, so it stays readable after the module that passed it is
    // unloaded.
    void note(const char* event) override { events.push_back(event); }
};

class ServiceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zyk-services-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::copy_file(ZYK_TEST_MODULE_SERVICES_PATH, folder + "/services.so");
        ASSERT_EQ(GetPlugInManager().scanFolder(folder.c_str(), "Native"), 1);
    }
    void TearDown() override
    {
        // Services stop before their module is unloaded, since their code lives in it. After a
        // test that has stopped them itself this gives kResultFalse, which does no harm.
        GetServiceManager().stopServices();
        GetPlugInManager().unloadAll();
        // With an error code remove_all reports a failure here instead of throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Live objects of the module, asked of a panel instance (which counts itself).
    int32 liveModuleObjects()
    {
        IModuleProbe* probe = nullptr;
        if (GetPlugInManager().createInstance(kPanelClassID, IModuleProbe::iid,
                                              reinterpret_cast<void**>(&probe)) != kResultOk)
            return -1;
        // The probe is one of the live objects: with three services running it counts 4 and the
        // result is 3. The -1 above can't be mistaken for a count.
        const int32 count = probe->countLiveObjects() - 1;
        GetPlugInManager().releaseInstance(probe);
        return count;
    }

    std::string folder;
    HostContext context;
};

} // namespace

TEST_F(ServiceManagerTest, StartsEveryServiceClassWithTheContextAndStopsThemLastToFirst)
{
    IServiceManager& services = GetServiceManager();
    ASSERT_EQ(services.startServices(static_cast<IServiceLog*>(&context)), kResultOk);
    // The plain service, the two recording ones; the failing one was started, refused and let go.
    EXPECT_EQ(services.countServices(), 3);
    // Three events and three services are not the same three: the plain service writes no event,
    // and the failing one writes its start but isn't kept.
    EXPECT_EQ(context.events, (std::vector<std::string>{"start RecordingService", "start FailingService",
                                                        "start RecordingUserService"}));
    // Three and not four: the refused service was really released.
    EXPECT_EQ(liveModuleObjects(), 3);
    // A second start while running is turned down and adds no services.
    EXPECT_EQ(services.startServices(static_cast<IServiceLog*>(&context)), kResultFalse);
    EXPECT_EQ(services.countServices(), 3);

    context.events.clear();
    ASSERT_EQ(services.stopServices(), kResultOk);
    EXPECT_EQ(context.events,
              (std::vector<std::string>{"stop RecordingUserService", "stop RecordingService"}));
    EXPECT_EQ(services.countServices(), 0);
    EXPECT_EQ(liveModuleObjects(), 0);
    EXPECT_EQ(services.stopServices(), kResultFalse);
}

TEST_F(ServiceManagerTest, CanStartAgainAfterAStop)
{
    IServiceManager& services = GetServiceManager();
    ASSERT_EQ(services.startServices(static_cast<IServiceLog*>(&context)), kResultOk);
    ASSERT_EQ(services.stopServices(), kResultOk);
    // Without this the first run's events would stay in front and the last check would pass
    // whatever the second start did.
    context.events.clear();
    ASSERT_EQ(services.startServices(static_cast<IServiceLog*>(&context)), kResultOk);
    EXPECT_EQ(services.countServices(), 3);
    EXPECT_EQ(context.events.front(), "start RecordingService");
}
