// Remote parameter menus and previews: a client asks for a parameter's menu, rebuilds it from the
// server's "UpdateMenu" reply, and choosing an item runs the server's command; a client may
// invoke only what the server's menu offers.
#include "componenttree/tests/deskcomponent.h"
#include "componenttree/tests/sessiontestsupport.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/core/objects/object.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <cstring>
#include <string>

namespace Vantorin::QX::Test
{
namespace
{

using namespace Zyk;

// Keeps the menu of the last "updateMenu" its subject signalled.
class MenuWatcher : public Object
{
public:
    // A reference of its own, so that the menu can be used after the message that carried it is
    // gone.
    SharedPtr<IMenu> menu;

    void notify(ISubject*, IMessage& message) override
    {
        if (std::strcmp(message.getID().str(), "updateMenu") == 0)
            menu = SharedPtr<IMenu>(UnknownPtr<IMenu>(message.getArg(0).getObject()).get());
    }
};

// Watches the client's copy of desk/scene, so what the tests see is the menu rebuilt from the
// reply and not the server's object.
class Menus : public SessionTest
{
protected:
    SharedPtr<RecordingClient> client;
    IParameter* scene = nullptr;
    MenuWatcher watcher;

    void SetUp() override
    {
        SessionTest::SetUp();
        client = subscribedClient();
        scene = parameter(*client, "desk/scene");
        ISubject::addObserver(scene, &watcher);
    }
    void TearDown() override
    {
        // scene is a raw pointer obtained from the client, so the watcher is removed before the
        // client is released.
        ISubject::removeObserver(scene, &watcher);
        watcher.menu.reset();
        client.reset();
        SessionTest::TearDown();
    }

    // The request goes to the parameter's controller, which must offer IParamPreviewHandler; the
    // event's kind decides between asking for a menu and sending a value.
    bool preview(IParameter* target, ParamPreviewEvent& event)
    {
        return UnknownPtr<IParamPreviewHandler>(target->getController())->previewParam(target, event);
    }

    // previewParam only starts the request. The menu comes back as a later signal to the watcher,
    // so this pumps until one is held. Nothing clears watcher.menu before TearDown, so the wait
    // has meaning for the first fetch in a test.
    SharedPtr<IMenu> fetchMenu()
    {
        ParamPreviewEvent event;
        event.kind = ParamPreviewEvent::kMenu;
        preview(scene, event);
        EXPECT_TRUE(pumpUntil([&] { return bool(watcher.menu); }));
        return watcher.menu;
    }
};

TEST_F(Menus, AParametersMenuTravelsWithItsItemsAndSeparators)
{
    SharedPtr<IMenu> menu = fetchMenu();
    ASSERT_TRUE(menu);
    // The separator counts as an item: Recall is 0, the separator 1 and Store 2.
    ASSERT_EQ(menu->countItems(), 3);
    EXPECT_EQ(std::u16string(menu->getItemTitle(0)), u"Recall");
    EXPECT_EQ(menu->getItemKind(1), IMenu::kSeparatorItem);
    EXPECT_STREQ(menu->getItemCategory(2), "Scene");
    EXPECT_STREQ(menu->getItemName(2), "Store");
    EXPECT_STREQ(UnknownPtr<IContextMenu>(menu.get())->getContextId(), "Param:desk/scene");
}

TEST_F(Menus, ChoosingAnItemRunsItsCommandOnTheServerAndCheckingSendsNothing)
{
    SharedPtr<IMenu> menu = fetchMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->invokeItem(2, true));
    // Gives a command sent by mistake the time to arrive; without it the empty list would prove
    // nothing.
    settle();
    EXPECT_TRUE(desk().ran.empty());
    EXPECT_TRUE(menu->invokeItem(2, false));
    ASSERT_TRUE(pumpUntil([&] { return !desk().ran.empty(); }));
    EXPECT_EQ(desk().ran, (std::vector<std::string>{"Scene/Store"}));
}

TEST_F(Menus, AClientMayInvokeOnlyWhatTheServersMenuOffers)
{
    // The desk runs ("Desk", "Reset"), but its menu does not offer it.
    sendCommands(*client, "InvokeMenu",
                 {{"desk/scene", "Desk", "Reset"},
                  {"desk/nothing", "Scene", "Recall"},
                  {"line/ch1/select", "Scene", "Recall"},
                  {"desk/scene", "Scene", "Recall"}});
    // Of the four requests only the last names a parameter together with an item from its menu.
    // Once that one shows in ran, settle() leaves room for a stray one to turn up before the exact
    // comparison.
    ASSERT_TRUE(pumpUntil([&] { return !desk().ran.empty(); }));
    settle();
    EXPECT_EQ(desk().ran, (std::vector<std::string>{"Scene/Recall"}));
}

TEST_F(Menus, APreviewedValueIsSentAsTheNewValue)
{
    IParameter* gain = parameter(*client, "line/ch1/gain");
    gain->beginEdit();
    ParamPreviewEvent event;
    event.kind = ParamPreviewEvent::kValue;
    event.value = Variant(30);
    preview(gain, event);
    // Previewing a value also ends the edit begun above, before the server has answered.
    EXPECT_FALSE(gain->getState(ConsoloComponent::kEditing));
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            // Read from the server's parameter, so 30 shows that the value crossed the session and
            // was not just set on the client.
            Variant value;
            parameter(*server, "line/ch1/gain")->getValue(value);
            return value.asInt() == 30;
        }));
}

} // namespace
} // namespace Vantorin::QX::Test
