// The module component gives the module root its identity and takes it away again.
#include "framework/components/runtimeenvironment.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/settings/configuration.h"
#include "framework/core/text/localstring.h"
#include "framework/module/commandregistration.h"
#include "framework/module/modulecomponent.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"

#include "platform/base/refcounted.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zyk;

namespace
{

// Uncounted, because it lives on the test's stack and its lifetime must not depend on references
// taken and released by the object table.
class HostApplication : public Uncounted<IApplicationInfo>
{
public:
    void getApplicationInfo(ApplicationInfo& info) override { info.title = String("Host"); }
};

// Can be published like a host but does not implement IApplicationInfo, which gives the case of a
// "hostapp" that cannot answer.
class NotAnApplication : public Uncounted<IUnknown>
{
};

// Declared only by a static object: the module component hands it to the command table.
const CommandRegistration kStaticCommand("ModuleTest", "Static Command", 4);

} // namespace

TEST(ModuleComponent, HasAMetaClassWithItsParentButCannotBeCreatedByName)
{
    // The class is known through its kClass and parent, while the registry neither finds nor
    // creates it by name: a module component needs constructor arguments.
    EXPECT_EQ(ModuleComponent::kClass.getParent(), &Component::kClass);
    EXPECT_EQ(Kernel::instance().getClassRegistry().findClass("ModuleComponent"), nullptr);
    EXPECT_EQ(Kernel::instance().getClassRegistry().createObject("ModuleComponent"), nullptr);
}

TEST(ModuleComponent, NamesTheRootAndPublishesItUntilDestroyed)
{
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    // The constructor attaches the component to the root by itself, and the reference from new
    // passes to the root with it. Nothing here adds it as a child.
    auto* component = new ModuleComponent("zyk.testmodule", String("Maker"), String());
    EXPECT_EQ(component->getName().toUtf8(), "Module");
    EXPECT_EQ(component->getParent(), static_cast<IObjectNode*>(&root));
    EXPECT_STREQ(root.getApplicationId().str(), "zyk.testmodule");
    EXPECT_EQ(root.getCompany().toUtf8(), "Maker");
    EXPECT_EQ(root.getTitle().toUtf8(), "Module"); // an untitled module lends its component's name
    EXPECT_EQ(GetObjectTable().getObjectByName("zyk.testmodule"), static_cast<IObject*>(&root));

    // The order matters: removeChild returns the reference, and release then drops it and runs the
    // destructor. If the removal fails, the ASSERT stops the test before it releases a reference
    // it does not own.
    ASSERT_TRUE(root.removeChild(component)); // hands the root's reference back
    component->release();
    EXPECT_EQ(GetObjectTable().getObjectByName("zyk.testmodule"), nullptr);
}

TEST(ModuleComponent, RegistersTheStaticCommandDefinitionsWithTheCommandTable)
{
    ICommandTable& table = GetCommandTable();
    // The table keeps a definition for the whole process: each run registers a name of its own.
    static int runs = 0;
    // When the tests are repeated in one process the names run "Fresh Command 1", "Fresh Command
    // 2" and so on, so each registration is the first of its name.
    const std::string fresh = "Fresh Command " + std::to_string(++runs);
    // Shows that an unknown command is answered with kResultOk, which gives the kResultFalse below
    // its meaning of already registered.
    EXPECT_EQ(table.registerCommand("ModuleTest", fresh.c_str(), u"Fresh", 0), kResultOk);
    auto* component = new ModuleComponent("zyk.commandmodule", String("Maker"), String("Commands"));
    // Already known: the table keeps the module's definition and refuses another.
    EXPECT_EQ(table.registerCommand("ModuleTest", "Static Command", u"Other", 0), kResultFalse);
    ASSERT_TRUE(RuntimeEnvironment::instance().removeChild(component));
    component->release();
}

TEST(ModuleComponent, HostApplicationInfoComesOnlyFromAHostappThatAnswersIt)
{
    HostApplication host;
    NotAnApplication other;
    struct Case
    {
        IUnknown* published; // under "hostapp", or nothing
        bool answered;
        const char* title;
    };
    // Nothing published, an object of the wrong kind and a real host: only the last may report
    // success and change the title.
    const Case cases[] = {{nullptr, false, "unchanged"}, {&other, false, "unchanged"}, {&host, true, "Host"}};
    for (const Case& c : cases)
    {
        if (c.published)
        {
            ASSERT_EQ(GetObjectTable().registerObject(c.published, UIDBytes(), "hostapp", 0), kResultOk);
        }
        ApplicationInfo info;
        // A known title beforehand makes visible that a failed query leaves the caller's info as
        // it was.
        info.title = String("unchanged");
        EXPECT_EQ(ModuleComponent::getHostApplicationInfo(info), c.answered);
        // The entry is removed after this check, because the next case publishes another object
        // under the same name and both objects are locals of this test.
        EXPECT_EQ(info.title.toUtf8(), c.title);
        if (c.published)
            GetObjectTable().unregisterObject(c.published);
    }
}

TEST(ModuleComponent, LoadsTheModuleStringTableAndGivesItBackWhenDestroyed)
{
    // The application id is also the name under which the locale manager is asked for the string
    // table.
    auto* component = new ModuleComponent("zykstringsmodule", String("Maker"), String("Strings"));
    ITranslationTable* table = GetLocaleManager().getStrings("zykstringsmodule");
    ASSERT_NE(table, nullptr);
    // LocalString must use the very table the locale manager holds, not a second one loaded for
    // the module.
    EXPECT_EQ(LocalString::getStringTable(), table);

    ASSERT_TRUE(RuntimeEnvironment::instance().removeChild(component));
    component->release();
    EXPECT_EQ(GetLocaleManager().getStrings("zykstringsmodule"), nullptr);
    // The module's shared pointer is cleared too; left set, LocalString would refer to a table the
    // manager has given up.
    EXPECT_EQ(LocalString::getStringTable(), nullptr);
}

// The root's handler stays in the process-wide table only while the module component lives and
// is not terminated: a module unloaded without a start must not leave it behind.
TEST(ModuleComponent, RootCommandHandlerIsRegisteredUntilTerminateOrDestruction)
{
    ICommandTable& table = GetCommandTable();
    // The table offers the test no query for handlers, so removeHandler serves as one: kResultOk
    // means it was registered, kResultFalse that it was not.
    ICommandHandler* rootHandler = &RuntimeEnvironment::instance();
    // The first pass goes straight to destruction, the second calls terminate before it; both must
    // end without the handler.
    for (bool terminated : {false, true})
    {
        auto* component = new ModuleComponent("zyk.handlermodule", String("Maker"), String("Handler"));
        ASSERT_EQ(table.removeHandler(rootHandler), kResultOk); // it is there: put it back
        table.addHandler(rootHandler);
        if (terminated)
        {
            component->terminate();
            // This probe finds nothing and so needs no putting back, unlike the successful one
            // above.
            EXPECT_EQ(table.removeHandler(rootHandler), kResultFalse);
        }
        ASSERT_TRUE(RuntimeEnvironment::instance().removeChild(component));
        component->release();
        EXPECT_EQ(table.removeHandler(rootHandler), kResultFalse) << terminated;
    }
}

TEST(ModuleComponent, ConfigurationIsTheModuleRegistryAtEveryRead)
{
    auto* component = new ModuleComponent("zyk.configmodule", String("Maker"), String("Config"));
    Variant first;
    Variant second;
    ASSERT_TRUE(component->getProperty(first, CString("Configuration")));
    ASSERT_TRUE(component->getProperty(second, CString("Configuration")));
    // Two reads must give the same object; a registry made anew for each read would fail here.
    EXPECT_EQ(first.getObject(), second.getObject());
    // The Variant holds a plain object, so its IRegistry interface is queried before the address
    // is compared with the module's registry.
    UnknownPtr<IRegistry> registry(first.getObject());
    EXPECT_EQ(registry.get(), static_cast<IRegistry*>(&Configuration::Registry::instance()));
    // Other names still reach the component.
    Variant name;
    ASSERT_TRUE(component->getProperty(name, CString("name")));
    EXPECT_EQ(name.asString().toUtf8(), "Module");

    ASSERT_TRUE(RuntimeEnvironment::instance().removeChild(component));
    component->release();
}

// The text is made at the first call and kept for the process, so this test needs to be the first
// to ask for it; an earlier call would have fixed another title and version.
TEST(ModuleComponent, DocumentGeneratorIsRootTitleSlashVersionMadeOnce)
{
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    // The root is shared by all tests, so its title and version are saved here and put back at the
    // end.
    const String title = root.getTitle();
    const String version = root.getVersion();
    root.setTitle(String("Mixer"));
    root.setVersion(String("1.2.3.4"));
    EXPECT_EQ(ModuleComponent::getDocumentGenerator().toUtf8(), "Mixer/1.2.3.4");
    root.setTitle(String("Other"));
    EXPECT_EQ(ModuleComponent::getDocumentGenerator().toUtf8(), "Mixer/1.2.3.4"); // kept
    root.setTitle(title);
    root.setVersion(version);
}
