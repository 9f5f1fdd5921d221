/*
 * Makes the GUI classes through the plug-in manager by class UID and checks how their headless
 * forms behave: menus, dialogs, the notification icon and sprite images. The tests get their
 * objects from create(), drive them through the public interfaces, and read the outcome from
 * logging handlers or from the headless log and dialog script. Those logs, the class registrations
 * and the command table are reached through global functions and outlive a single test. Counts are
 * therefore compared with a value taken beforehand, and registrations, handlers and the dialog
 * hook are undone once used.
 */
#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zykgui/views/ihelpattributes.h"
#include "platform/zykgui/views/isprite.h"
#include "platform/zykgui/views/iusercontrol.h"
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/windows/guiclasses.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyksystem/zyksystem.h"

#include "guitestsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Zyk;
using namespace GuiTest;

namespace
{

// Pairs the class UID with the interface's own iid, so the type of the returned pointer and the
// interface asked for cannot drift apart. Gives a null pointer when the manager refuses, which
// lets a test check for creation and for refusal with the same call.
template <typename Interface>
SharedPtr<Interface> create(const UIDBytes& classID)
{
    Interface* made = nullptr;
    if (GetPlugInManager().createInstance(classID, Interface::iid, reinterpret_cast<void**>(&made)) !=
        kResultOk)
        return nullptr;
    // The manager hands out a reference that now belongs to the caller. Adopting takes it over
    // without adding another, so the object goes when the last SharedPtr does; the notification
    // icon test counts on that.
    return SharedPtr<Interface>::adopt(made);
}

// One class may stand in several cases with different interfaces, as the menu object, the progress
// object, the sprite image and the host view do, so a case is identified by the pair and not by
// classID alone.
struct GuiClassCase
{
    // Shown in the failure trace only; nothing is looked up by it.
    const char* what;
    UIDBytes classID;
    UIDBytes iid;
};

// Every GUI class the framework makes by class UID, with the interface it asks for.
const GuiClassCase kGuiClassCases[] = {
    {"about box", kDialogClassID, IDialogRunner::iid},
    {"dialog builder", kDialogBuilderClassID, IDialogRunner::iid},
    {"menu object", kMenuClassID, IMenu::iid},
    {"menu object as context menu", kMenuClassID, IContextMenu::iid},
    {"menu bar", kMenuBarClassID, IMenuBar::iid},
    {"notification icon", kNotifyIconClassID, INotifyIcon::iid},
    {"key-binding editor", kKeyBindingEditorClassID, IKeyBindingEditor::iid},
    {"progress object", kProgressNotifyClassID, IProgressNotify::iid},
    {"progress object as progress dialog", kProgressNotifyClassID, IProgressDialog::iid},
    {"sprite image", kSpriteImageClassID, ISpriteImage::iid},
    {"sprite image as drag sprite", kSpriteImageClassID, IDragSprite::iid},
    {"help attributes", kHelpAttributesClassID, IHelpAttributes::iid},
    {"tooltip window", kTooltipPopupClassID, ITooltipPopup::iid},
    {"column header list", kColumnHeaderListClassID, IColumnHeaderList::iid},
    {"host view of user controls", kHostViewClassID, IUserControlHost::iid},
    {"host view as view", kHostViewClassID, IView::iid},
    {"drag session", kDragSessionClassID, IDragSession::iid},
};

// Writes the UID in braces with upper-case, zero-padded hex digits. The case and the padding
// matter because the result is compared as text with the constants below: a data1 of 0x1A must
// come out as 0000001A.
std::string uidText(const UIDBytes& uid)
{
    // The text takes 38 characters, 32 digits with 4 dashes and 2 braces, and the terminator makes
    // 39.
    char text[40];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", uid.data1,
                  uid.data2, uid.data3, uid.data4[0], uid.data4[1], uid.data4[2], uid.data4[3], uid.data4[4],
                  uid.data4[5], uid.data4[6], uid.data4[7]);
    return text;
}

// The class and interface UIDs in their text form, as the framework's callers name them: each
// pair must be one of the cases above, so a mistyped constant shows here.
const char* const kNamedClasses[][2] = {
    {"{352F4422-89BC-437C-9977-82F9FCB06305}", "{63732896-F562-4ACC-A083-D6140E45BE17}"}, // about box
    {"{63732896-F562-4ACC-A083-D6140E45BE17}", "{63732896-F562-4ACC-A083-D6140E45BE17}"}, // dialog builder
    {"{211BB2F0-AD36-44A8-9FF1-42F22E06BCCB}", "{DAE093AE-BA4E-435B-A1B6-A38E926442F8}"}, // key bindings
    {"{32AC7729-5EE3-4273-AF9D-AF501E7CE5B0}", "{35B765D3-B428-49BF-B6F3-B27B37C596EC}"}, // menu bar
    {"{6D51B752-B1C9-44C2-B5B4-886C61100CE4}", "{8E9D2252-E18F-4487-A6EE-18DB4B3F214C}"}, // notification icon
    {"{B2AF5314-D86D-4BBE-9290-712288790905}", "{3549F3A9-D5D8-49EA-ADB6-D90A07EF178D}"}, // menu object
    {"{E0C5B54B-BAA3-4DAA-BE2D-E14CB50D5613}", "{DC299B1A-2B1C-497A-A468-75DDE2262CAD}"}, // column headers
    {"{5196ABAE-BCF5-403F-A19A-DBBCC8F9E6B2}", "{4652FD17-9482-4A8E-B746-D00951C0FF01}"}, // help attributes
    {"{A077C193-3A76-4834-B234-0578F113AA32}", "{0D8C6E8D-C09A-4B88-B107-2929E2DCCFDF}"}, // tooltip window
    {"{7DA79F66-4676-460E-B166-2CDEF874BDF4}", "{07ABEFC8-48AD-401D-889C-C2EF1A118BE7}"}, // sprite image
    {"{70346F66-3984-45B3-A57C-A61000F239C0}", "{9FB64AD1-6465-4A59-AD63-694946D9A704}"}, // progress
    {"{70346F66-3984-45B3-A57C-A61000F239C0}", "{F1D4A5CD-17C5-4A49-9D44-277CEA35DFD1}"}, // progress dialog
};

// Walks the whole table with a single out pointer type. Reading the result as IUnknown relies on
// the requested interface starting with IUnknown, since the manager writes the address through a
// void pointer.
TEST(GuiClasses, EveryClassTheFrameworkCreatesByUidComesFromThePlugInManagerWithItsInterface)
{
    for (const GuiClassCase& entry : kGuiClassCases)
    {
        // Puts the case's label into any failure message, because the assertions below read the
        // same for every entry.
        SCOPED_TRACE(entry.what);
        IUnknown* made = nullptr;
        // A failed ASSERT leaves the test function, so the entries after the first class that
        // cannot be made go unchecked in that run.
        ASSERT_EQ(
            GetPlugInManager().createInstance(entry.classID, entry.iid, reinterpret_cast<void**>(&made)),
            kResultOk);
        ASSERT_NE(made, nullptr);
        // What came back answers the interface it was made for.
        IUnknown* again = nullptr;
        // A successful query adds a reference of its own, which is why it is released separately
        // from the one that creation gave.
        EXPECT_EQ(made->queryInterface(entry.iid, reinterpret_cast<void**>(&again)), kResultOk);
        if (again)
            again->release();
        // The first reference goes back through the manager that made the object, the counterpart
        // of createInstance.
        GetPlugInManager().releaseInstance(made);
    }
}

// The check runs one way, from the text constants to the table. A table entry without a text pair,
// such as the drag session, is not reported here.
TEST(GuiClasses, EveryClassNamedByItsTextUidIsInTheTableWithItsInterface)
{
    for (const auto& named : kNamedClasses)
    {
        SCOPED_TRACE(named[0]);
        bool found = false;
        // Both UIDs must match within the same entry. A class UID from one case and an interface
        // UID from another do not count as found.
        for (const GuiClassCase& entry : kGuiClassCases)
            found = found || (uidText(entry.classID) == named[0] && uidText(entry.iid) == named[1]);
        EXPECT_TRUE(found) << named[1];
    }
}

// The menu bar class can be made, as other tests here show, so a refusal must come from the
// interface asked for and not from an unknown class UID.
TEST(GuiClasses, AClassAskedForAnInterfaceItLacksGivesNothing)
{
    IUnknown* made = reinterpret_cast<IUnknown*>(1);
    EXPECT_NE(GetPlugInManager().createInstance(kMenuBarClassID, IMenu::iid, reinterpret_cast<void**>(&made)),
              kResultOk);
}

TEST(GuiClasses, WithdrawnClassesAreNotCreatedUntilOfferedAgain)
{
    UseHeadlessGuiClasses(false);
    // An EXPECT and not an ASSERT: the test must go on to offer the classes again even when this
    // fails, or later tests would find them withdrawn.
    EXPECT_FALSE(create<IMenuBar>(kMenuBarClassID));
    UseHeadlessGuiClasses(true);
    EXPECT_TRUE(create<IMenuBar>(kMenuBarClassID));
}

namespace
{

// A back end that makes its own menu bar and leaves every other class to the headless forms.
struct BackendMenuBar final : RefCounted<IMenuBar>
{
    // Counts constructions over the whole run. A test takes the value first and looks at the
    // difference, so the number of bars made earlier does not matter.
    static inline int made = 0;
    BackendMenuBar() { ++made; }
    // Accepts any URL and records nothing. A URL that turns up in the headless log therefore shows
    // that the headless menu bar was the one loaded.
    tresult loadMenuBar(const char*, IUnknown*, ITranslationTable*) override { return kResultOk; }
};

// The class entry below stores this function as its maker, so it takes no arguments and returns
// the new object through the common base interface.
IUnknown* createBackendMenuBar()
{
    return new BackendMenuBar;
}

// The entry holds the address of the class UID and not a copy, so the constant has to live as long
// as the table.
const GuiClassEntry kBackendClasses[] = {{&kMenuBarClassID, "UserService", "MenuBar", createBackendMenuBar}};

} // namespace

// Follows one class through its back end's life: made by the back end while the factory is
// registered, by the headless form after it is removed. The notification icon, which the back end
// does not list, comes from the headless form in between.
TEST(GuiClasses, ABackEndFactoryMakesItsClassesAndLeavesTheOthersToTheHeadlessForms)
{
    auto backend = SharedPtr<IClassFactory>::adopt(CreateGuiClassFactory(kBackendClasses, 1, "backend"));
    ASSERT_TRUE(backend);
    // A count of zero gives no factory at all, even though the table pointer is valid.
    EXPECT_FALSE(CreateGuiClassFactory(kBackendClasses, 0, "empty"));
    ClassDesc description;
    ASSERT_TRUE(backend->getClassDescription(description, 0));
    EXPECT_EQ(description.classID, kMenuBarClassID);
    // One entry was passed, so index 0 is the last valid one and 1 must be refused.
    EXPECT_FALSE(backend->getClassDescription(description, 1));

    const int before = BackendMenuBar::made;
    AddGuiBackendFactory(backend.get());
    AddGuiBackendFactory(backend.get()); // once only
    EXPECT_TRUE(create<IMenuBar>(kMenuBarClassID));
    EXPECT_EQ(BackendMenuBar::made, before + 1);
    EXPECT_TRUE(create<INotifyIcon>(kNotifyIconClassID)); // the headless form
    // One removal has to undo both additions. Had the second one been registered too, the bar
    // created next would still come from the back end and raise the count.
    RemoveGuiBackendFactory(backend.get());
    auto headless = create<IMenuBar>(kMenuBarClassID);
    ASSERT_TRUE(headless);
    // The call's effect is read from the log: the URL arrives there and the count stays at before
    // + 1, so the bar is the headless one.
    headless->loadMenuBar("resource:///backend-gone.xml", nullptr, nullptr);
    EXPECT_EQ(BackendMenuBar::made, before + 1);
    EXPECT_EQ(GetHeadlessGuiLog().menuBarUrl, "resource:///backend-gone.xml");
}

TEST(GuiClasses, TheNotifyIconKeepsWhatItIsToShowUntilItGoes)
{
    // Icons held elsewhere would be part of this number, so the test looks for one more and then
    // for a return to the start, not for 1 and 0.
    const int32 before = GetHeadlessGuiLog().notifyIconsLive;
    {
        auto icon = create<INotifyIcon>(kNotifyIconClassID);
        ASSERT_TRUE(icon);
        icon->setTitle(u"Consolo NX");
        icon->setVisible(true);
        EXPECT_EQ(GetHeadlessGuiLog().notifyIconTitle, "Consolo NX");
        EXPECT_TRUE(GetHeadlessGuiLog().notifyIconVisible);
        EXPECT_EQ(GetHeadlessGuiLog().notifyIconsLive, before + 1);
    }
    // The inner block has ended and with it the SharedPtr holding the icon, so the live count must
    // already be back without any further call.
    EXPECT_EQ(GetHeadlessGuiLog().notifyIconsLive, before);
}

// A command handler that logs what it was asked.
class LoggingHandler final : public RefCounted<ICommandHandler>
{
public:
    // One entry per interpretCommand call, such as "check Browser/Refresh" for a question and "run
    // Browser/Refresh" for a real command. Category checks leave no entry.
    std::vector<std::string> log;
    // The one category this handler takes; tests change it to make a handler for another.
    std::string category = "Browser";

    bool checkCommandCategory(const CommandMsg& message) override
    {
        return category == message.category.str();
    }
    // Accepts whatever reaches it, because refusing is the job of checkCommandCategory. A
    // check-only message must not have the command's effect, so the log keeps the two apart.
    bool interpretCommand(const CommandMsg& message) override
    {
        log.push_back(std::string(message.checkOnly() ? "check " : "run ") + message.category.str() + "/" +
                      message.name.str());
        return true;
    }
};

// Fills one menu through its context interface and reads it back through the menu interface, then
// invokes items to see which handler gets the command.
TEST(MenuObject, BuildsFromCommandItemsAndSeparatorsUnderAContextId)
{
    auto menu = create<IMenu>(kMenuClassID);
    ASSERT_TRUE(menu);
    // Queries the same object for its second interface, so what is added through context can be
    // counted and invoked through menu.
    UnknownPtr<IContextMenu> context(menu.get());
    ASSERT_TRUE(context);
    EXPECT_STREQ(context->getContextId(), "");
    context->setContextId("TreeRoot");
    auto handler = makeShared<LoggingHandler>();
    auto own = makeShared<LoggingHandler>();
    own->category = "Edit";
    // Serves the items added below with a null handler. The Delete item brings its own, which
    // takes precedence.
    menu->setCommandHandler(handler.get());
    EXPECT_EQ(context->addCommandItem(u"Up", "Browser", "Ascend Root", nullptr), kResultOk);
    context->addSeparator();
    EXPECT_EQ(context->addCommandItem(u"Delete", "Edit", "Delete", own.get()), kResultOk);
    context->addSeparator();
    EXPECT_EQ(context->addCommandItem(u"Refresh", "Browser", "Refresh", nullptr), kResultOk);
    // An item needs a title and a command name.
    EXPECT_EQ(context->addCommandItem(nullptr, "Browser", "X", nullptr), kResultFailed);
    EXPECT_EQ(context->addCommandItem(u"X", "Browser", "", nullptr), kResultFailed);

    EXPECT_STREQ(context->getContextId(), "TreeRoot");
    // Three commands and two separators. The two refused additions must have left no item behind.
    ASSERT_EQ(menu->countItems(), 5);
    const int32 kinds[] = {IMenu::kCommandItem, IMenu::kSeparatorItem, IMenu::kCommandItem,
                           IMenu::kSeparatorItem, IMenu::kCommandItem};
    for (int32 i = 0; i < 5; ++i)
        EXPECT_EQ(menu->getItemKind(i), kinds[i]) << i;
    EXPECT_EQ(std::u16string(menu->getItemTitle(2)), u"Delete");
    EXPECT_STREQ(menu->getItemCategory(2), "Edit");
    EXPECT_STREQ(menu->getItemName(4), "Refresh");
    // An index past the end gives kind -1 and a negative one gives an empty name, so callers can
    // probe without checking the range first.
    EXPECT_EQ(menu->getItemKind(5), -1);
    EXPECT_STREQ(menu->getItemName(-1), "");

    // Choosing an item runs its command through its own handler, else the menu's.
    EXPECT_TRUE(menu->invokeItem(0, true));
    // The second argument asks without running: true was logged as "check", false is logged as
    // "run".
    EXPECT_TRUE(menu->invokeItem(0, false));
    EXPECT_TRUE(menu->invokeItem(2, false));
    EXPECT_FALSE(menu->invokeItem(1, false)); // a separator
    // Item 2 must not appear here, as its own handler took it, and neither must the separator. A
    // run is not preceded by a logged check.
    EXPECT_EQ(handler->log,
              (std::vector<std::string>{"check Browser/Ascend Root", "run Browser/Ascend Root"}));
    EXPECT_EQ(own->log, (std::vector<std::string>{"run Edit/Delete"}));

    menu->removeAll();
    EXPECT_EQ(menu->countItems(), 0);
    // Clearing the items also resets the context ID, so a menu that is filled again needs its ID
    // set again.
    EXPECT_STREQ(context->getContextId(), "");
}

TEST(MenuObject, AnItemWhoseHandlerRefusesTheCategoryDoesNotRun)
{
    auto menu = create<IMenu>(kMenuClassID);
    ASSERT_TRUE(menu);
    UnknownPtr<IContextMenu> context(menu.get());
    context->addCommandItem(u"Other", "Presets", "Rename", nullptr);
    // With no handler on the item or the menu and none in the command table taking "Presets", the
    // command has nowhere to go.
    EXPECT_FALSE(menu->invokeItem(0, false)); // no handler at all
    auto handler = makeShared<LoggingHandler>();
    menu->setCommandHandler(handler.get());
    EXPECT_FALSE(menu->invokeItem(0, false)); // the handler takes "Browser" only
    // The category is checked before the command is passed on, so the refused command never
    // reaches interpretCommand, the place that writes the log.
    EXPECT_TRUE(handler->log.empty());
}

TEST(MenuObject, SubMenusRunOnTheirParentsHandlerAndStatesComeFromTheHandlerWhenAsked)
{
    auto menu = create<IMenu>(kMenuClassID);
    UnknownPtr<IContextMenu> context(menu.get());
    auto handler = makeShared<LoggingHandler>();
    menu->setCommandHandler(handler.get());
    context->addCommandItem(u"Up", "Browser", "Ascend Root", nullptr);
    // The sub-menu comes back as a plain pointer that the test does not release. It is filled like
    // the menu itself.
    IContextMenu* sub = context->addSubMenu(u"More");
    ASSERT_TRUE(sub);
    // An empty title is refused and gives a null pointer.
    EXPECT_FALSE(context->addSubMenu(u""));
    sub->addCommandItem(u"Refresh", "Browser", "Refresh", nullptr);
    ASSERT_EQ(menu->getItemKind(1), IMenu::kSubMenuItem);
    IMenu* more = menu->getSubMenu(1);
    ASSERT_TRUE(more);
    EXPECT_FALSE(menu->getSubMenu(0));
    // No handler was set on the item or on the sub-menu, so the command can only have reached the
    // log through the parent's handler.
    EXPECT_TRUE(more->invokeItem(0, false));
    EXPECT_EQ(handler->log, std::vector<std::string>{"run Browser/Refresh"});

    // Given states, and what the handler reports while asked: it answers no check mark here.
    EXPECT_EQ(menu->updateItemState(0), IMenu::kItemEnabled);
    menu->setItemState(0, IMenu::kItemChecked);
    // The given state was "checked" alone. "Checkable" is added to it, and "enabled" stays off
    // because it was not given, which is why invoking the item fails next.
    EXPECT_EQ(menu->updateItemState(0), IMenu::kItemChecked | IMenu::kItemCheckable);
    EXPECT_FALSE(menu->invokeItem(0, false)); // given disabled
    EXPECT_EQ(menu->updateItemState(1), IMenu::kItemEnabled);

    // Closed, nothing of it runs, its sub-menus neither; filled again, it works.
    const int32 revision = menu->getRevision();
    // Closing reaches down into the sub-menu. The test reads "more" while the menu still has its
    // items and no longer touches it after removeAll.
    menu->close();
    EXPECT_NE(menu->getRevision(), revision);
    EXPECT_TRUE(menu->isClosed() && more->isClosed());
    EXPECT_FALSE(more->invokeItem(0, false));
    // Emptying the menu opens it again. The menu's handler was not set anew, so the last check
    // also shows that it outlasts both closing and clearing.
    menu->removeAll();
    EXPECT_FALSE(menu->isClosed());
    context->addCommandItem(u"Up", "Browser", "Ascend Root", nullptr);
    EXPECT_TRUE(menu->invokeItem(0, false));
}

// Reports a check mark for every command it is asked about.
class CheckingHandler final : public RefCounted<ICommandHandler>
{
public:
    bool checked = true;
    bool checkCommandCategory(const CommandMsg&) override { return true; }
    bool interpretCommand(const CommandMsg& message) override
    {
        // The mark is reported during the question, on the item that asks, named by the message's
        // invoker. A real run reports nothing.
        if (message.checkOnly())
            SetMenuItemChecked(message.invoker, checked);
        return true;
    }
};

TEST(MenuObject, ACheckMarkReportedWhileAskedShowsAndItemsWithoutHandlersGoToTheCommandTable)
{
    auto menu = create<IMenu>(kMenuClassID);
    UnknownPtr<IContextMenu> context(menu.get());
    auto checking = makeShared<CheckingHandler>();
    context->addCommandItem(u"Always On Top", "View", "Always On Top", checking.get());
    context->addCommandItem(u"Quit", "File", "Quit", nullptr);
    // "Enabled" comes from the handler accepting the question; "checked" and "checkable" come from
    // the mark it reported while being asked.
    EXPECT_EQ(menu->updateItemState(0), IMenu::kItemEnabled | IMenu::kItemChecked | IMenu::kItemCheckable);
    checking->checked = false;
    // Reporting "not checked" still makes the item checkable. A handler that reports nothing, as
    // in the test before, leaves it plainly enabled.
    EXPECT_EQ(menu->updateItemState(0), IMenu::kItemEnabled | IMenu::kItemCheckable);
    EXPECT_EQ(menu->updateItemState(1), 0); // nobody takes "File" "Quit"
    auto table = makeShared<LoggingHandler>();
    table->category = "File";
    GetCommandTable().addHandler(table.get());
    EXPECT_EQ(menu->updateItemState(1), IMenu::kItemEnabled);
    EXPECT_TRUE(menu->invokeItem(1, false));
    // The command table is shared by the whole process, so a handler left in it would answer for
    // menus in other tests.
    GetCommandTable().removeHandler(table.get());
    // The check comes from updateItemState and the run from invokeItem. The update made before the
    // handler was registered leaves no trace here.
    EXPECT_EQ(table->log, (std::vector<std::string>{"check File/Quit", "run File/Quit"}));
}

// Writes a small theme to disk, loads it, and gives each test a dialog builder using it together
// with a controller for the form's two parameters. Dialogs are answered from the global script,
// which is reset before and after a test so that leftover answers and requests do not carry over.
class HeadlessDialogs : public ::testing::Test
{
protected:
    HeadlessDialogs()
    {
        folder.write("theme.xml", R"(<Theme name="dialogs"/>)");
        folder.write("forms/ask.xml", R"(<Form name="Test/Ask" size="200,80">
  <Label name="header" rect="0,0,200,20" param="level"/>
  <Toggle name="ok" rect="0,40,40,20" param="flag"/>
</Form>)");
        SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder.getUrl());
        std::string error;
        theme = Theme::load(source.get(), "en", error);
        // An EXPECT because gtest's ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(theme) << error;
        controller = makeShared<TestController>();
        flag = controller->add("flag");
        controller->add("level", 0, 10);
        builder = create<IDialogRunner>(kDialogBuilderClassID);
        EXPECT_TRUE(builder);
        builder->setTheme(static_cast<ITheme*>(theme.get()));
        GetHeadlessDialogScript().resetScript();
    }
    ~HeadlessDialogs() override
    {
        // A hook may capture a test's local variables by reference, so it must not stay set once
        // the test is over.
        SetHeadlessDialogHook(nullptr);
        GetHeadlessDialogScript().resetScript();
    }

    // Returns the recorded text and passes the kind back through the parameter. The buffer starts
    // zeroed, so a refused index does not yield stray characters.
    std::string request(int32 index, int32& kind)
    {
        char text[256] = {};
        EXPECT_EQ(GetHeadlessDialogScript().getRequest(index, kind, text, sizeof(text)), kResultOk);
        return text;
    }

    ThemeFolder folder{"dialogs.theme"};
    SharedPtr<Theme> theme;
    SharedPtr<TestController> controller;
    // Owned by the controller, which keeps the parameter in its list; valid as long as the
    // controller is.
    TestParam* flag = nullptr;
    SharedPtr<IDialogRunner> builder;
};

TEST_F(HeadlessDialogs, AFormDialogOpensTheFormInAWindowAndEndsWithTheScriptedResult)
{
    std::vector<std::string> seen;
    // The hook runs while the form's window is open, which is the test's one chance to act as the
    // user before the scripted result ends the dialog.
    SetHeadlessDialogHook(
        [&](HeadlessWindow& window, View& content)
        {
            seen.push_back(content.getName() + " " + std::to_string(window.getWidth()) + "x" +
                           std::to_string(window.getHeight()));
            // The toggle covers x from 0 to 40 and y from 40 to 60 in the form, so the point (20,
            // 50) is inside it.
            window.click({20, 50}); // the user ticks the toggle
        });
    // One answer for two dialogs: the first takes it and the second finds the queue empty.
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    EXPECT_EQ(builder->runDialog(u"Test/Ask", static_cast<IController*>(controller.get()), u"Question", 66,
                                 0x30000),
              IDialogRunner::kResultConfirmed);
    // Without a queued answer the dialog is canceled, as when the user closes it.
    EXPECT_EQ(
        builder->runDialog(u"Test/Ask", static_cast<IController*>(controller.get()), u"Again", 66, 0x30000),
        IDialogRunner::kResultCanceled);
    EXPECT_EQ(seen, (std::vector<std::string>{"Test/Ask 200x80", "Test/Ask 200x80"}));
    // Parameter changes are signalled through the main loop, so the signals still waiting from the
    // clicks are delivered before the end state is read.
    deliver();
    Variant value;
    flag->getValue(value);
    EXPECT_EQ(value.asInt(), 0); // ticked and unticked again
    ASSERT_EQ(GetHeadlessDialogScript().countRequests(), 2);
    int32 kind = -1;
    // A form request is recorded as the form name and the title, joined by a bar.
    EXPECT_EQ(request(0, kind), "Test/Ask|Question");
    EXPECT_EQ(kind, kHeadlessDialogForm);
}

TEST_F(HeadlessDialogs, AFormTheThemeLacksOpensNoDialog)
{
    // With a confirmation waiting, a canceled result shows that the missing form ended the call
    // and not an empty queue. Nothing is recorded as a request either.
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    EXPECT_EQ(builder->runDialog(u"Test/Missing", nullptr, u"Question", 66, 0),
              IDialogRunner::kResultCanceled);
    EXPECT_EQ(GetHeadlessDialogScript().countRequests(), 0);
    // A builder that was given no theme has nowhere to find the form, so it cancels in the same
    // way.
    auto noTheme = create<IDialogRunner>(kDialogBuilderClassID);
    EXPECT_EQ(noTheme->runDialog(u"Test/Ask", nullptr, u"Question", 66, 0), IDialogRunner::kResultCanceled);
}

// Collects the results of asynchronous dialogs in the order they arrive.
class ResultHandler final : public RefCounted<IDialogResultHandler>
{
public:
    std::vector<int32> results;
    void onDialogResult(int32 result) override { results.push_back(result); }
};

TEST_F(HeadlessDialogs, ViewTextAndAsynchronousDialogsAreRecordedAndAnswered)
{
    // The created view comes with a reference for the caller, adopted here. The same view is then
    // shown twice, so it must survive the first dialog.
    SharedPtr<IView> view =
        SharedPtr<IView>::adopt(theme->createView("Test/Ask", static_cast<IController*>(controller.get())));
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    EXPECT_EQ(builder->showDialog(view.get(), 66), IDialogRunner::kResultConfirmed);
    EXPECT_EQ(builder->runModal(view.get(), 0x42), IDialogRunner::kResultCanceled);

    // The buffer carries the text in and out, and its capacity of 32 goes along with it.
    // Confirming without typing must leave the text as it was.
    uchar16 text[32] = u"Preset 1";
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    EXPECT_TRUE(builder->runTextDialog(text, 32, "name", u"Rename", u"Test/Name"));
    EXPECT_EQ(std::u16string(text), u"Preset 1");
    EXPECT_FALSE(builder->runTextDialog(text, 32, "name", u"Rename", nullptr));

    auto handler = makeShared<ResultHandler>();
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    EXPECT_EQ(builder->runDialogAsync(u"Test/Ask", static_cast<IController*>(controller.get()), u"Later", 66,
                                      0, handler.get()),
              kResultOk);
    // A form that cannot be opened is reported by the return value alone: the handler is not
    // called and no request is recorded.
    EXPECT_EQ(builder->runDialogAsync(u"Test/Missing", nullptr, u"Later", 66, 0, handler.get()),
              kResultFailed);
    // The result is already there without pumping the main loop, so the headless form calls the
    // handler before runDialogAsync returns.
    EXPECT_EQ(handler->results, (std::vector<int32>{IDialogRunner::kResultConfirmed}));

    // Kind and text of the five requests in call order. A view dialog has no title in its text,
    // and a text dialog without a form name leaves the part before the bar empty.
    const std::vector<std::pair<int32, std::string>> expected = {{kHeadlessDialogView, "Test/Ask"},
                                                                 {kHeadlessDialogView, "Test/Ask"},
                                                                 {kHeadlessDialogText, "Test/Name|Rename"},
                                                                 {kHeadlessDialogText, "|Rename"},
                                                                 {kHeadlessDialogForm, "Test/Ask|Later"}};
    // Must hold before the loop, which uses the expected list's size to index the recorded
    // requests.
    ASSERT_EQ(GetHeadlessDialogScript().countRequests(), int32(expected.size()));
    for (int32 i = 0; i < int32(expected.size()); ++i)
    {
        int32 kind = -1;
        EXPECT_EQ(request(i, kind), expected[size_t(i)].second) << i;
        EXPECT_EQ(kind, expected[size_t(i)].first) << i;
    }
}

TEST_F(HeadlessDialogs, TheKeyBindingEditorAcceptsWhenTheScriptConfirms)
{
    auto editor = create<IKeyBindingEditor>(kKeyBindingEditorClassID);
    ASSERT_TRUE(editor);
    GetHeadlessDialogScript().queueAnswer(IDialogRunner::kResultConfirmed);
    EXPECT_EQ(editor->runModal(), 0);
    // No answer is left, so the editor reports a cancel as 1; a confirmation gave 0.
    EXPECT_EQ(editor->runModal(), 1);
}

// A drawable that fills its rectangle and counts its draws.
class CountingDrawable final : public RefCounted<IDrawable>
{
public:
    int32 draws = 0;
    void draw(Graphics& graphics, const Rect& update) override
    {
        graphics.fillRect(update, SolidBrush{Color(255, 0, 0)});
        ++draws;
    }
    float getOpacity() const override { return 0.8f; }
};

TEST(SpriteImage, DrawsItsContentAtItsSizeWhenAskedToUpdate)
{
    auto image = create<ISpriteImage>(kSpriteImageClassID);
    ASSERT_TRUE(image);
    auto content = makeShared<CountingDrawable>();
    // Asked to update at once, setup draws the content a single time before it returns.
    EXPECT_EQ(image->setup(nullptr, {0, 0, 40, 20}, content.get(), ISpriteImage::kUpdateNow), kResultOk);
    EXPECT_EQ(image->getContent(), content.get());
    EXPECT_EQ(content->draws, 1);
    // Without the update flag the new size is taken over but nothing is drawn. The redraw below
    // brings the count to 2.
    image->resize({0, 0, 60, 20}, 0);
    EXPECT_EQ(image->getSize(), (Rect{0, 0, 60, 20}));
    EXPECT_EQ(content->draws, 1);
    image->redraw(ISpriteImage::kUpdateNow);
    EXPECT_EQ(content->draws, 2);
    // A sprite needs content, so a null drawable is refused even with a valid rectangle.
    EXPECT_EQ(image->setup(nullptr, {0, 0, 1, 1}, nullptr, 0), kResultFailed);
}

} // namespace
