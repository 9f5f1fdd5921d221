// The demo mixers as the host's demo-device manager meets them: the module loaded by the plug-in
// manager from a folder with its theme and model documents, its "DemoServer" classes listed,
// the C32 demo created, switched on (a local server appears), switched off (it goes) and given
// back.
#include "Plugins/korviapanel/model/korviapanelclasses.h"
#include "Plugins/korviapanel/model/quillondefinitions.h"
#include "Plugins/korviapanel/tests/demotestsupport.h"
#include "componenttree/client/clientroot.h"
#include "framework/core/objects/uid.h"
#include "platform/base/icomponent.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/iplugininstance.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
using namespace Vantorin::Quillon::Test;
namespace fs = std::filesystem;

namespace
{

// A mirror of the C32 tree that notes when the server's tree came.
class MirrorClient : public Vantorin::QX::ClientRootComponent
{
public:
    bool synchronized = false;

protected:
    void onSynchronize(Vantorin::QX::MessageAttributes& message) override
    {
        ClientRootComponent::onSynchronize(message);
        synchronized = true;
    }
};

// A private folder (mode 0700, which the plug-in scan accepts whatever the umask) holding the
// built module with its theme and its model documents beside it, as the program's folder does.
class DemoModuleTest : public DemoTest
{
protected:
    std::string folder;

    void SetUp() override
    {
        DemoTest::SetUp();
        char pattern[] = "/tmp/korviademo-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        const std::string module = folder + "/korviapanel.so";
        fs::copy_file(KORVIAPANEL_MODULE_PATH, module);
        ::chmod(module.c_str(), 0755);
        fs::copy(KORVIAPANEL_THEME_PATH, folder + "/korviapanel.theme", fs::copy_options::recursive);
        fs::create_directory(folder + "/korviapanel.resources");
        for (const char* document : {"quillondefs.xml", "quillondsp.xml"})
            fs::copy_file(std::string(KORVIAPANEL_RESOURCES) + "/" + document,
                          folder + "/korviapanel.resources/" + document);
        GetPlugInManager().clearRefusals();
        ASSERT_EQ(GetPlugInManager().scanFolder(folder.c_str(), "Native"), 1);
    }
    void TearDown() override
    {
        GetPlugInManager().unloadAll();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        DemoTest::TearDown();
    }

    static std::vector<std::string> demoServerClasses()
    {
        std::vector<std::string> names;
        ClassDesc description;
        for (int32 i = 0; GetPlugInManager().getClassDescription(description, i); i++)
        {
            char name[128] = {};
            description.category.toCString(kEncodingUTF8, name, sizeof(name));
            if (std::string(name) != kDemoServerCategory)
                continue;
            description.name.toCString(kEncodingUTF8, name, sizeof(name));
            names.emplace_back(name);
        }
        return names;
    }
};

} // namespace

TEST_F(DemoModuleTest, EachDemoServesWhileSwitchedOnAndGoesWhenSwitchedOff)
{
    const std::vector<std::string> listed{"Korvia C32NX", "Korvia R32 NX"};
    EXPECT_EQ(demoServerClasses(), listed);

    struct Demo
    {
        const DemoMixer& mixer;
        const char* title;
        const MixerModel& model;
        const char* templateName;
    };
    const Demo demos[] = {{kDemoMixers[0], "Korvia C32NX Demo/1", kMixerModels[0], "ZarnMixer"},
                          {kDemoMixers[1], "Korvia R32 NX Demo/1", kMixerModels[3], "DraskoMixer"}};
    for (const Demo& expected : demos)
    {
        SCOPED_TRACE(expected.title);
        UID classID;
        ASSERT_TRUE(classID.fromCString(expected.mixer.classID));
        void* made = nullptr;
        ASSERT_EQ(GetPlugInManager().createInstance(classID, IComponent::iid, &made), kResultOk);
        auto* demo = static_cast<IComponent*>(made);
        // The instance stands for its class.
        void* instance = nullptr;
        ASSERT_EQ(demo->queryInterface(IPluginInstance::iid, &instance), kResultOk);
        static_cast<IPluginInstance*>(instance)->release();

        ASSERT_EQ(demo->initialize(nullptr), kResultOk);
        ASSERT_TRUE(pumpUntil([&] { return discovered.find(expected.title) != nullptr; }));
        const QxTest::Recorder::Server server = *discovered.find(expected.title);
        EXPECT_EQ(server.type, "AUD");
        EXPECT_EQ(server.modelClassId, expected.model.panelClassID);

        // The module built the model's tree from the documents beside it and named its channels.
        auto mirror = makeShared<MirrorClient>();
        ASSERT_TRUE(buildQuillonTemplate(*mirror, CString(expected.templateName)));
        mirror->subscribe(server.id);
        ASSERT_TRUE(pumpUntil([&] { return mirror->synchronized; }));
        EXPECT_EQ(valueText(*parameterAt(*mirror, "return/ch4/name")), "Dig Ret");
        mirror->unsubscribe(true);

        EXPECT_EQ(demo->terminate(), kResultOk);
        EXPECT_TRUE(pumpUntil([&] { return discovered.isGone(server.id); }));
        EXPECT_EQ(GetPlugInManager().releaseInstance(demo), kResultOk);
    }
}
