// The panel plug-in as the host meets it: the plug-in manager loads it from a folder with its
// theme beside it, lists its classes with their attributes, asks its meta classes for the
// device icons, and refuses it when its theme is missing.
#include "Plugins/korviapanel/model/korviapanelclasses.h"
#include "componenttree/client/icontrolpanel.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/containers/objectnode.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/uid.h"
#include "framework/module/pluginmetainfo.h"
#include "platform/base/sharedptr.h"
#include "platform/qxnet/qxnet.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/ithememanager.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/iplugininstance.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Zyk;
using namespace Vantorin::Quillon;
namespace fs = std::filesystem;

namespace
{

constexpr const char* kThemeFolderName = "korviapanel.theme";
constexpr const char* kModuleFileName = "korviapanel.so";
constexpr const char* kResourcesFolderName = "korviapanel.resources";

UIDBytes idOf(const char* text)
{
    UID id;
    EXPECT_TRUE(id.fromCString(text)) << text;
    return id;
}

bool hasWarningStartingWith(const std::string& text)
{
    char buffer[1024];
    for (int32 i = 0; i < DebugCountWarnings(); i++)
        if (DebugGetWarning(i, buffer, sizeof(buffer), nullptr) == kResultOk &&
            std::string(buffer).rfind(text, 0) == 0)
            return true;
    return false;
}

struct Receiver : IPluginResourceReceiver
{
    void takeResource(IUnknown* resource) override { taken = SharedPtr<IUnknown>(resource); }
    SharedPtr<IUnknown> taken;
};

// A private folder (mode 0700) holding a copy of the built module, with or without its theme,
// so the plug-in scan sees the modes the test sets whatever the build tree's umask was.
class KorviaPanelTest : public ::testing::Test
{
protected:
    // The program carries the display kit, and with it FFTW, itself: the planner that the
    // plug-in's spectra use stays with the process when the plug-in goes. This host loads FFTW
    // the same way, and keeps it.
    static void SetUpTestSuite()
    {
        for (const char* library : {"libfftw3f.so.3", "libfftw3f_threads.so.3"})
            ASSERT_NE(::dlopen(library, RTLD_NOW | RTLD_GLOBAL), nullptr) << library;
    }
    void SetUp() override
    {
        char pattern[] = "/tmp/korviapanel-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        GetPlugInManager().clearRefusals();
        DebugClearWarnings();
        layerClasses = GetPlugInManager().countClasses();
    }
    void TearDown() override
    {
        GetPlugInManager().unloadAll();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string placeModule(bool withTheme)
    {
        modulePath = folder + "/" + kModuleFileName;
        fs::copy_file(KORVIAPANEL_MODULE_PATH, modulePath, fs::copy_options::overwrite_existing);
        ::chmod(modulePath.c_str(), 0755);
        if (withTheme)
        {
            fs::copy(KORVIAPANEL_THEME_PATH, folder + "/" + kThemeFolderName, fs::copy_options::recursive);
            fs::copy(KORVIAPANEL_RESOURCES_PATH, folder + "/" + kResourcesFolderName,
                     fs::copy_options::recursive);
        }
        return modulePath;
    }

    void loadModule()
    {
        placeModule(true);
        ASSERT_EQ(GetPlugInManager().scanFolder(folder.c_str(), "Native"), 1);
        ASSERT_EQ(GetPlugInManager().countRefusals(), 0);
    }

    std::string folder;
    std::string modulePath;
    int32 layerClasses = 0;
};

struct ExpectedClass
{
    std::string category;
    std::string name;
    std::string classID;
};

// The module's classes in the order the host lists them.
std::vector<ExpectedClass> expectedClasses()
{
    std::vector<ExpectedClass> classes{
        {"FrameworkService", "Korvia NX Control Panel", kFrameworkServiceClassID}};
    for (const MixerModel& model : kMixerModels)
    {
        classes.push_back({"ControlPanel", model.name, model.panelClassID});
        classes.push_back({"MetaClass", model.name, model.metaClassID});
    }
    for (const DemoMixer& demo : kDemoMixers)
        classes.push_back({"DemoServer", demo.name, demo.classID});
    return classes;
}

std::vector<ExpectedClass> listClasses(IClassFactory& factory)
{
    std::vector<ExpectedClass> classes;
    ClassDesc description;
    for (int32 i = 0; factory.getClassDescription(description, i); i++)
    {
        char id[UID::kTextSize];
        UID(description.classID).print(id);
        classes.push_back({description.category.toUtf8(), description.name.toUtf8(), id});
    }
    return classes;
}

void expectSameClasses(const std::vector<ExpectedClass>& actual, const std::vector<ExpectedClass>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
    {
        EXPECT_EQ(actual[i].category, expected[i].category) << i;
        EXPECT_EQ(actual[i].name, expected[i].name) << i;
        EXPECT_EQ(actual[i].classID, expected[i].classID) << i;
    }
}

} // namespace

TEST_F(KorviaPanelTest, EntryCalledTwiceAnswersTheSameClassesInRegistrationOrder)
{
    placeModule(true);
    void* handle = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    auto entry = reinterpret_cast<GetClassFactoryFunction>(::dlsym(handle, kClassFactoryEntryName));
    ASSERT_NE(entry, nullptr);

    IClassFactory* first = entry();
    ASSERT_NE(first, nullptr);
    const std::vector<ExpectedClass> firstList = listClasses(*first);
    IClassFactory* second = entry();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, first);
    expectSameClasses(firstList, expectedClasses());
    expectSameClasses(listClasses(*second), expectedClasses());

    ModuleVersion version;
    second->getVersion(version);
    EXPECT_EQ(version.title.toUtf8(), "Korvia NX Control Panel");
    EXPECT_EQ(version.version.toUtf8(), "1.0.14.30286");
    EXPECT_EQ(version.vendor.toUtf8(), "Vantorin");

    second->release();
    first->release();
    ::dlclose(handle);
}

TEST_F(KorviaPanelTest, ControlPanelsNameTheirMetaClassAndDeviceFamily)
{
    loadModule();
    IPlugInManager& manager = GetPlugInManager();
    EXPECT_EQ(manager.countClasses(), layerClasses + int32(expectedClasses().size()));

    std::map<std::string, int> perCategory;
    ClassDesc description;
    for (int32 i = layerClasses; manager.getClassDescription(description, i); i++)
        perCategory[description.category.toUtf8()]++;
    const std::map<std::string, int> expectedCounts{
        {"FrameworkService", 1}, {"ControlPanel", 5}, {"MetaClass", 5}, {"DemoServer", 2}};
    EXPECT_EQ(perCategory, expectedCounts);

    struct Case
    {
        const char* panelClassID;
        const char* family;
        const char* metaClassID;
        const char* name;
    };
    const Case cases[] = {
        {"{BB9778E4-DF19-53E6-BCF3-8030F2435095}", "", "{B0872439-C796-4A71-9BD1-D22E8511D2E2}",
         "Korvia C32NX"},
        {"{62BA428D-20C2-B56A-1367-65DCDCA5D997}", "", "{5F44C5B4-FC3B-490B-B1D1-C09A5574F51F}",
         "Korvia C24NX"},
        {"{49B355DA-B610-40A0-9955-EAB6F6DEADD7}", "", "{EE4ADBF5-7A06-46A7-8BAC-A27852023C5B}",
         "Korvia C16NX"},
        {"{49B355DA-B611-40A0-9955-EAB6F6DEACC7}", "RackMixer", "{BFF48807-FD1E-48A3-8AE6-626DC56A53F7}",
         "Korvia R32 NX"},
        {"{49B355DA-B612-40A0-9955-EAB6F6DEACB7}", "RackMixer", "{0D94813A-2803-48C6-B87D-44A4CA31A04D}",
         "Korvia R16 NX"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The list shares the module's objects: it goes before the module does.
        auto attributes = SharedPtr<Attributes>::adopt(new Attributes);
        ASSERT_TRUE(
            manager.getClassAttributes(*static_cast<IAttributes*>(attributes.get()), idOf(c.panelClassID)));
        const AttributeReader& reader = *attributes;
        EXPECT_EQ(reader.getInt64(CString("Class:Revision")), 1);
        Variant family;
        ASSERT_TRUE(attributes->getAttribute(family, CString("DeviceFamily")));
        EXPECT_EQ(family.asString().toUtf8(), c.family); // a text, empty for the consoles
        EXPECT_EQ(reader.getString(CString("Class:MetaClassID")).toUtf8(), c.metaClassID);

        ClassDesc meta;
        ASSERT_TRUE(manager.findClassDescription(meta, idOf(c.metaClassID)));
        EXPECT_EQ(meta.category.toUtf8(), "MetaClass");
        EXPECT_EQ(meta.name.toUtf8(), c.name);
        ClassDesc panel;
        ASSERT_TRUE(manager.findClassDescription(panel, idOf(c.panelClassID)));
        EXPECT_EQ(panel.name.toUtf8(), c.name);
        EXPECT_TRUE(panel.subCategory.isEmpty());
        EXPECT_TRUE(panel.description.isEmpty());
    }
}

TEST_F(KorviaPanelTest, EveryMetaClassAnswersItsDeviceIconWhichPlugInMetaInfoFinds)
{
    loadModule();
    IPlugInManager& manager = GetPlugInManager();
    ITheme* theme = GetThemeManager().getTheme("korviapanel");
    ASSERT_NE(theme, nullptr);

    std::set<IUnknown*> images;
    for (const MixerModel& model : kMixerModels)
    {
        SCOPED_TRACE(model.codename);
        const std::string imageName = std::string("DeviceIcon:") + model.codename;

        // The meta class's one resource names the icon in the module's theme, whatever the sub-key.
        void* object = nullptr;
        ASSERT_EQ(manager.createInstance(idOf(model.metaClassID), IPluginMetaClass::iid, &object), kResultOk);
        auto* metaClass = static_cast<IPluginMetaClass*>(object);
        for (const char* subKey : {"", "en", "de"})
        {
            Receiver receiver;
            ASSERT_EQ(metaClass->getResource(receiver, CString("Class:ImageResource"), CString(subKey)), 0);
            UnknownPtr<IUrl> location(receiver.taken.get());
            ASSERT_TRUE(bool(location));
            EXPECT_EQ(location->getProtocol().toUtf8(), "theme");
            EXPECT_EQ(location->getHostName().toUtf8(), "korviapanel");
            EXPECT_EQ(location->getPath().toUtf8(), imageName);
        }
        manager.releaseInstance(metaClass);

        // The image is the theme's, found for the meta class and for the panel that names it.
        IUnknown* themeImage = theme->getImage(imageName.c_str());
        ASSERT_NE(themeImage, nullptr);
        PlugInMetaInfo ofMetaClass(idOf(model.metaClassID));
        EXPECT_EQ(ofMetaClass.getImage(), themeImage);
        PlugInMetaInfo ofPanel(idOf(model.panelClassID));
        EXPECT_EQ(ofPanel.getImage(), themeImage);
        images.insert(themeImage);
    }
    EXPECT_EQ(images.size(), std::size(kMixerModels)); // one picture per model

    // Classes that name no image have none.
    PlugInMetaInfo service(idOf(kFrameworkServiceClassID));
    EXPECT_EQ(service.getImage(), nullptr);
    PlugInMetaInfo demo(idOf(kDemoMixers[0].classID));
    EXPECT_EQ(demo.getImage(), nullptr);
}

TEST_F(KorviaPanelTest, EachModelsClassMakesAPanelWithItsModelsTree)
{
    // The host holds the network library that the panels reach, as the program does; a library
    // loaded only with the module would go (and leave its process-wide manager) with it.
    ASSERT_NE(QXGetNetworkManager(), nullptr);
    loadModule();
    IPlugInManager& manager = GetPlugInManager();
    const std::map<std::string, int32> inputs{
        {"Zarn", 32}, {"Oskel", 24}, {"Tuvo", 16}, {"Velk", 32}, {"Mirp", 32}};
    for (const MixerModel& model : kMixerModels)
    {
        SCOPED_TRACE(model.codename);
        void* object = nullptr;
        const tresult made =
            manager.createInstance(idOf(model.panelClassID), Vantorin::QX::IControlPanel::iid, &object);
        auto found = inputs.find(model.codename);
        ASSERT_NE(found, inputs.end());
        ASSERT_EQ(made, kResultOk);
        auto* panel = static_cast<Vantorin::QX::IControlPanel*>(object);
        EXPECT_EQ(panel->getSyncState(), Vantorin::QX::IControlPanel::kSyncNone);
        // The tree comes from the model documents beside the module.
        UnknownPtr<IObjectNode> root(panel);
        ASSERT_TRUE(bool(root));
        IObjectNode* line = root->findChild(String("line"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->countChildren(), found->second);
        manager.releaseInstance(panel);
    }
}

TEST_F(KorviaPanelTest, ThemeHoldsTheIconsFormsAndWorkspacesWithoutWarnings)
{
    loadModule();
    ITheme* theme = GetThemeManager().getTheme("korviapanel");
    ASSERT_NE(theme, nullptr);
    auto* loaded = static_cast<Theme*>(theme); // the GUI library's one theme class
    EXPECT_EQ(loaded->getName(), "korviapanel");

    for (const MixerModel& model : kMixerModels)
    {
        const std::string name = std::string("DeviceIcon:") + model.codename;
        SharedPtr<Image> normal = loaded->getTables().getImage(name, 1.f);
        SharedPtr<Image> doubled = loaded->getTables().getImage(name, 2.f);
        ASSERT_TRUE(normal && doubled) << name;
        EXPECT_EQ(doubled->getScale(), 2.f) << name; // drawn from its "@2x" file
        EXPECT_EQ(doubled->getPixelWidth(), 2 * normal->getPixelWidth()) << name;
        EXPECT_EQ(doubled->getWidth(), normal->getWidth()) << name;
    }
    // Every style, colour, font and image file the theme names is there.
    EXPECT_TRUE(loaded->getWarnings().empty());
    for (const char* form : {"KVMixerView", "KVNextMixerView"})
    {
        SharedPtr<IView> view = SharedPtr<IView>::adopt(theme->createView(form, nullptr));
        EXPECT_TRUE(view) << form;
    }
    std::set<std::string> workspaces;
    for (const Theme::Workspace& workspace : loaded->getWorkspaces())
        workspaces.insert(workspace.name);
    EXPECT_EQ(workspaces, (std::set<std::string>{"Korvia", "KorviaNext"}));
    // The rack panels' DCA group editor opens as a window of the theme's.
    const Theme::WindowClass* groupEditor = loaded->getWindowClass("FilterGroupPlenstrip");
    ASSERT_NE(groupEditor, nullptr);
    EXPECT_TRUE(loaded->getForm(groupEditor->form));
    // Built without a controller and outside the host, the forms miss only what the panel's
    // controller (its parameters, properties, views and the children it hands out as the
    // controllers of sections and pages, the channel info page's among them, with the DCA group
    // manager's and the Wi-Fi setup's lists, and the firmware page's "global") and the host
    // program (its device tabs) provide.
    for (const std::string& warning : loaded->getWarnings())
        EXPECT_TRUE(warning.find("unknown parameter") != std::string::npos ||
                    warning.find("unknown property") != std::string::npos ||
                    warning.find("from the controller") != std::string::npos ||
                    warning.find("unknown controller \"://hostapp/") != std::string::npos ||
                    warning.find("unknown controller \"mastersection\"") != std::string::npos ||
                    warning.find("unknown controller \"mutegroup\"") != std::string::npos ||
                    warning.find("unknown controller \"DCAGroupManager\"") != std::string::npos ||
                    warning.find("unknown controller \"NetworkSetupManager\"") != std::string::npos ||
                    warning.find("unknown controller \"firmwareupdate\"") != std::string::npos ||
                    warning.find("unknown controller \"ChannelInfo\"") != std::string::npos ||
                    warning.find("unknown controller \"global\"") != std::string::npos ||
                    warning.find("no item model \"filtergrouplist\"") != std::string::npos ||
                    warning.find("no item model \"wifiList\"") != std::string::npos)
            << warning;
}

// A module whose theme or model cannot be read still loads, so the host does not call it
// missing, and each of its panels says why it cannot be opened, naming the file (and the line).
TEST_F(KorviaPanelTest, WithoutAReadableThemeOrModelTheModuleLoadsAndItsPanelsSayWhyTheyCannotOpen)
{
    ASSERT_NE(QXGetNetworkManager(), nullptr);
    struct Case
    {
        const char* name;
        const char* file;    // below the module's folder
        const char* content; // null removes it
        const char* expected;
    };
    const Case cases[] = {
        {"no theme", "korviapanel.theme", nullptr, "theme cannot be read: no theme at"},
        {"broken theme", "korviapanel.theme/theme.xml", "<Theme name=\"korviapanel\">\n  <Colors>\n",
         "korviapanel.theme/theme.xml:3:"},
        {"truncated model", "korviapanel.resources/quillondefs.xml",
         "<?xml version=\"1.0\"?>\n<qx:ComponentModel>\n  <qx:Templates>\n", "quillondefs.xml line 4:"},
        {"malformed model", "korviapanel.resources/quillondefs.xml",
         "<qx:ComponentModel>\n<qx:Templates></qx:Template>\n</qx:ComponentModel>\n",
         "quillondefs.xml line 2:"},
        {"missing model", "korviapanel.resources/quillondefs.xml", nullptr, "model not found: file://"},
    };
    IPlugInManager& manager = GetPlugInManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        placeModule(true);
        if (c.content)
            std::ofstream(folder + "/" + c.file, std::ios::trunc) << c.content;
        else
            fs::remove_all(folder + "/" + c.file);
        DebugClearWarnings();
        ASSERT_EQ(manager.scanFolder(folder.c_str(), "Native"), 1);
        EXPECT_EQ(manager.countRefusals(), 0);
        const bool themeIsBroken = std::string(c.file).starts_with(kThemeFolderName);
        EXPECT_EQ(hasWarningStartingWith("ModuleComponent::loadTheme failed"), themeIsBroken);

        void* object = nullptr;
        ASSERT_EQ(manager.createInstance(idOf(kMixerModels[0].panelClassID), Vantorin::QX::IControlPanel::iid,
                                         &object),
                  kResultOk);
        auto* panel = static_cast<Vantorin::QX::IControlPanel*>(object);
        std::string text;
        {
            UnknownPtr<IObject> state(panel);
            Variant reason;
            EXPECT_TRUE(state && state->getProperty(reason, CString("openFailure")));
            text = MutableCString(reason.asString(), kEncodingUTF8).str();
        }
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        manager.releaseInstance(panel);

        manager.unloadAll();
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove_all(entry.path());
    }
}

TEST(KorviaPanelExports, TheExportCheckCoversTheModuleWithOnlyItsEntry)
{
    // The "exported_symbols" test reads this list: the module must be on it as a module whose
    // only allowed export is its entry.
    std::ifstream list(ZYK_EXPORT_CHECK_LIST);
    ASSERT_TRUE(list.good()) << ZYK_EXPORT_CHECK_LIST;
    std::string line;
    std::vector<std::string> found;
    while (std::getline(list, line))
        if (line.rfind("module|korviapanel|", 0) == 0)
            found.push_back(line);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], std::string("module|korviapanel|") + KORVIAPANEL_MODULE_PATH + "|ZykGetClassFactory");

    // What the dynamic linker finds in the built module: the entry, and nothing of its framework.
    void* handle = ::dlopen(KORVIAPANEL_MODULE_PATH, RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    EXPECT_NE(::dlsym(handle, "ZykGetClassFactory"), nullptr);
    for (const char* hidden : {"_ZN3Zyk6Kernel8instanceEv", "_ZN3Zyk12ClassFactory8instanceEv",
                               "_ZN8Vantorin7Quillon13ZarnMetaClassC1Ev"})
        EXPECT_EQ(::dlsym(handle, hidden), nullptr) << hidden;
    ::dlclose(handle);
}
