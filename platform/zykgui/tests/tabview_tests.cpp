// The tab row over a list-like parameter: one tab per value, a click selects, and the secondary
// button asks the parameter's controller to fill the tab's context menu under an id naming the
// tab.
#include "guitestsupport.h"

#include "platform/base/iparamtypes.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/views/tabview.h"
#include "platform/zykgui/windows/headlesswindow.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace GuiTest;

namespace
{

// Fills the tabs' menus with one command and runs it.
class TabMenuController final : public RefCounted<IParamObserver, IMenuExtension, ICommandHandler>
{
public:
    // What happened, in order: "menu" with the context id when a menu is filled, "run" with the
    // command's name when one is carried out.
    std::vector<std::string> heard;

    // Answers for the two interfaces this class adds to its observer role and leaves other ids to
    // the base class. The menu code can reach extendMenu and interpretCommand only through this
    // query.
    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IMenuExtension, iid, object)
        ZYK_QUERY_INTERFACE(ICommandHandler, iid, object)
        return RefCounted::queryInterface(iid, object);
    }
    bool paramChanged(IParameter*) override { return true; }
    void paramEdit(IParameter*, bool) override {}
    tresult extendMenu(IUnknown* menu, IUnknown*) override
    {
        // The menu arrives as a plain IUnknown and is asked for its IContextMenu side, whose
        // context id tells which tab was hit.
        UnknownPtr<IContextMenu> context{menu};
        heard.push_back(std::string("menu ") + context->getContextId());
        return context->addCommandItem(u"Close Tab", "Browser", "Close Tab", nullptr);
    }
    bool checkCommandCategory(const CommandMsg&) override { return true; }
    bool interpretCommand(const CommandMsg& command) override
    {
        // A check-only message just asks whether the command could run, so it is answered with
        // true but not logged.
        if (!command.checkOnly())
            heard.push_back(std::string("run ") + command.name.str());
        return true;
    }
};

} // namespace

TEST(TabViewTest, AClickSelectsATabAndTheSecondaryButtonOpensTheMenuOfTheTabUnderThePointer)
{
    auto controller = makeShared<TabMenuController>();
    std::vector<std::string> edits;
    // The range 0 to 2 gives three values and so three tabs.
    auto tabs = makeShared<TestParam>("tabs", 0, 2, true, &edits);
    tabs->connect(controller.get(), 0);
    SharedPtr<Control> row = createControl("TabView");
    ASSERT_TRUE(row);
    auto& view = static_cast<TabView&>(*row);
    row->setRect({0, 0, 300, 24});
    row->getBinding().bind(tabs.get());
    HeadlessWindow window(300, 24);
    window.setContent(row.get());

    ASSERT_EQ(view.countTabs(), 3);
    // The tab's title is the value written as text.
    EXPECT_EQ(view.getTabTitle(2), "2");
    EXPECT_EQ(view.getTabRect(1).left, view.getTabRect(0).right);
    const Rect third = view.getTabRect(2);
    window.click({(third.left + third.right) / 2, 12});
    Variant value;
    tabs->getValue(value);
    EXPECT_EQ(value.asInt(), 2);

    GetHeadlessDialogScript().resetScript();
    // Stands in for the user's choice: the answer 1 picks the menu's one command, which is then
    // heard as "run Close Tab".
    GetHeadlessDialogScript().queueAnswer(1);
    const Rect second = view.getTabRect(1);
    ASSERT_TRUE(window.dispatchContextMenu({(second.left + second.right) / 2, 12}));
    // x 295 is still inside the 300 wide view but past the last tab, so the id ends with nothing
    // after its colon. No answer is queued for this menu, so no command runs.
    EXPECT_TRUE(window.dispatchContextMenu({295, 12})); // right of the tabs
    EXPECT_EQ(controller->heard,
              (std::vector<std::string>{"menu TabView:tabs:1", "run Close Tab", "menu TabView:tabs:"}));
    // The script is shared by the whole process, so answers left in it could reach a later test.
    GetHeadlessDialogScript().resetScript();
    row->getBinding().unbind();
}
