// Pop-up menus with the framework's objects on the headless back end: a select box bound to a
// menu parameter, and the context menu of a list row filled by its model. Each menu is recorded
// in the dialog script and chosen by keys or by the script's answer.
#include "framework/components/component.h"
#include "framework/components/gui/listviewmodel.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/commands/menupresenter.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/windows/headlesswindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/components/tests/guitesthelpers.h"

using namespace Zyk;
using namespace ZykGuiTest;

namespace
{

// A view controller with a menu parameter whose menu it fills, and commands that report a
// check mark ("Snap") or refuse to run ("Reset").
class Editor final : public Component
{
public:
    std::vector<std::string> log;
    bool snap = true;

    Editor() : Component(String("editor")) { getParams().addMenu("viewMenu", 1); }

    void notify(ISubject* subject, IMessage& message) override
    {
        if (!isMessage(message, "extendMenu"))
            return Component::notify(subject, message);
        UnknownPtr<IContextMenu> menu{getArg(message, 0).getObject()};
        menu->addCommandItem(u"Show Grid", "View", "Show Grid", nullptr);
        menu->addCommandItem(u"Snap", "View", "Snap", nullptr);
        menu->addSeparator();
        menu->addCommandItem(u"Reset", "View", "Reset", nullptr);
        UnknownPtr<IMenu>
        {
            menu.get()
            } -> setCommandHandler(this);
    }
    bool checkCommandCategory(const CommandMsg& message) override
    {
        return message.category == CString("View");
    }
    bool interpretCommand(const CommandMsg& message) override
    {
        const std::string name = message.name.str();
        if (name == "Reset")
            return false;
        if (message.checkOnly())
        {
            if (name == "Snap")
                SetMenuItemChecked(message.invoker, snap);
            return true;
        }
        log.push_back(name);
        if (name == "Snap")
            snap = !snap;
        return true;
    }
};

// What a row's command runs: it holds the model without counting it, as the framework's
// command delegates hold their targets.
class RowCommand final : public RefCounted<ICommandHandler>
{
public:
    explicit RowCommand(ListViewModel& model, std::vector<std::string>& log) : model(&model), log(log) {}
    bool checkCommandCategory(const CommandMsg&) override { return true; }
    bool interpretCommand(const CommandMsg& message) override
    {
        if (!message.checkOnly())
            log.push_back(std::string(message.name.str()) + " " + std::to_string(model->countItems()));
        return true;
    }

private:
    ListViewModel* model;
    std::vector<std::string>& log;
};

// Rows whose context menu has entries, separators, a sub-menu with a check mark and a disabled
// entry; its own commands come back through interpretCommand with the row.
class FileList final : public ListViewModel
{
public:
    std::vector<std::string>& log;
    explicit FileList(std::vector<std::string>& log) : log(log)
    {
        for (const char16_t* title : {u"alpha", u"beta", u"gamma"})
            addItem(makeShared<ListViewItem>(String(title)).get());
    }

    bool appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemView*) override
    {
        if (index.getRow() < 0)
            return false;
        auto rename = SharedPtr<RowCommand>::adopt(new RowCommand(*this, log));
        menu.addCommandItem(u"Open", "File", "Open", nullptr);
        menu.addCommandItem(u"Rename", "File", "Rename", rename.get());
        menu.addSeparator();
        IContextMenu* sort = menu.addSubMenu(u"Sort By");
        sort->addCommandItem(u"Name", "Sort", "Name", nullptr);
        sort->addCommandItem(u"Date", "Sort", "Date", nullptr);
        menu.addSeparator();
        menu.addCommandItem(u"Delete", "Edit", "Delete", nullptr);
        return true;
    }
    bool interpretCommand(const CommandMsg& command, const ItemIndex& index, IItemView* view) override
    {
        const std::string name = command.name.str();
        if (name == "Delete")
            return false; // nothing may be deleted here
        if (command.checkOnly())
        {
            if (name == "Name" || name == "Date") // the sort order is shown by a check mark
                SetMenuItemChecked(command.invoker, name == "Date");
            return true;
        }
        log.push_back(name + " " + std::to_string(index.getRow()));
        return ListViewModel::interpretCommand(command, index, view);
    }
};

// The first view of the kind in the tree, depth first.
View* findKind(View& view, const std::string& kind)
{
    if (view.getKind() == kind)
        return &view;
    for (int32 i = 0; i < view.countChildren(); ++i)
        if (View* found = findKind(*view.getChild(i), kind))
            return found;
    return nullptr;
}

Point centreOf(View& view)
{
    const Rect rect = view.getWindowRect();
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The theme of these tests in the test's home, loaded as the root's theme.
class PopupMenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetMainLoop().setMainThread();
        GetHeadlessDialogScript().resetScript();
        const std::filesystem::path root = std::filesystem::path(std::getenv("HOME")) / "menus.theme";
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "forms");
        std::ofstream(root / "theme.xml") << "<Theme name=\"menus\"/>";
        std::ofstream(root / "forms" / "menus.xml") << R"(<Forms>
  <Form name="Editor" size="160,40" backcolor="#303030">
    <SelectBox rect="8,8,120,24" param="viewMenu" title="VIEW"/>
  </Form>
  <Form name="Files" size="160,80" backcolor="#303030">
    <ListView rect="0,0,160,80" model="files"/>
  </Form>
</Forms>)";
        RuntimeEnvironment& environment = RuntimeEnvironment::instance();
        environment.setApplicationId("menutest");
        ASSERT_TRUE(environment.loadTheme(
            Url(String::fromUTF8(("file://" + root.string() + "/").c_str()), Url::kFolder)));
    }
    void TearDown() override
    {
        SetHeadlessDialogHook(nullptr);
        GetHeadlessDialogScript().resetScript();
    }

    SharedPtr<View> makeForm(const char* form, IController* controller)
    {
        auto made =
            SharedPtr<IView>::adopt(RuntimeEnvironment::instance().getTheme()->createView(form, controller));
        return SharedPtr<View>(View::fromIView(made.get()));
    }

    static std::vector<std::string> requests()
    {
        std::vector<std::string> texts;
        IScriptedService& script = GetHeadlessDialogScript();
        for (int32 i = 0; i < script.countRequests(); ++i)
        {
            int32 kind = -1;
            char text[512];
            script.getRequest(i, kind, text, sizeof(text));
            texts.push_back(std::to_string(kind) + ":" + text);
        }
        return texts;
    }

    static void press(Window& window, int32 key)
    {
        KeyEvent event;
        event.key = key;
        window.dispatchKey(event);
    }

    // The form "Files" showing a FileList in a window; list is its list view.
    void openFiles()
    {
        files = SharedPtr<FileList>::adopt(new FileList(log));
        browser = SharedPtr<Component>::adopt(new Component(String("browser")));
        browser->addObject("files", static_cast<IItemModel*>(files.get()));
        form = makeForm("Files", static_cast<IController*>(browser.get()));
        ASSERT_TRUE(form);
        window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(160, 80));
        window->setContent(form.get());
        list = static_cast<ListView*>(findKind(*form, "ListView"));
        ASSERT_TRUE(list);
    }
    // The middle of a row's first cell, in the window.
    Point onRow(int32 row) const
    {
        const Rect cell = list->getCellRect(row, 0);
        return {cell.left + 10, (cell.top + cell.bottom) / 2};
    }

    std::vector<std::string> log;
    SharedPtr<FileList> files;
    SharedPtr<Component> browser;
    SharedPtr<View> form;
    SharedPtr<HeadlessWindow> window;
    ListView* list = nullptr;
};

} // namespace

TEST_F(PopupMenuTest, ASelectBoxOnAMenuParameterOpensItsMenuWithCheckMarksAndRunsTheEntryChosenByKeys)
{
    auto editor = SharedPtr<Editor>::adopt(new Editor);
    SharedPtr<View> form = makeForm("Editor", static_cast<IController*>(editor.get()));
    ASSERT_TRUE(form);
    HeadlessWindow window(160, 40);
    window.setContent(form.get());
    View* box = findKind(*form, "SelectBox");
    ASSERT_TRUE(box);

    const std::string png = std::string(ZYK_MENU_PNG_DIR) + "/selectbox-menu.png";
    std::filesystem::remove(png);
    int32 highlightAfterDown = -1;
    SetHeadlessDialogHook(
        [&](HeadlessWindow& popup, View& content)
        {
            ASSERT_EQ(content.getKind(), "Menu");
            press(popup, KeyEvent::kKeyArrowDown); // from "Show Grid" to "Snap"
            highlightAfterDown = static_cast<MenuView&>(content).getHighlight();
            EXPECT_TRUE(popup.renderToPng(png.c_str()));
            // The tick left of the highlighted "Snap" (the second row, from y 23 to 45) is
            // light over the highlight's blue, whose red is low.
            const uint32 tick = popup.getBitmap().getPixel(13, 33);
            EXPECT_GE((tick >> 16) & 0xFF, 200u) << std::hex << tick;
            EXPECT_LT((popup.getBitmap().getPixel(30, 26) >> 16) & 0xFF, 100u); // the blue
            press(popup, KeyEvent::kKeyReturn);
        });
    window.click(centreOf(*box));
    EXPECT_EQ(highlightAfterDown, 1);
    EXPECT_EQ(editor->log, std::vector<std::string>{"Snap"});
    EXPECT_FALSE(editor->snap);
    EXPECT_TRUE(std::filesystem::exists(png));

    // Opened again, the mark is gone; Escape closes it and nothing runs.
    SetHeadlessDialogHook([&](HeadlessWindow& popup, View&) { press(popup, KeyEvent::kKeyEscape); });
    window.click(centreOf(*box));
    EXPECT_EQ(editor->log, std::vector<std::string>{"Snap"});
    EXPECT_EQ(requests(),
              (std::vector<std::string>{"4:Show Grid|[x] Snap|-|(Reset)", "4:Show Grid|Snap|-|(Reset)"}));
}

TEST_F(PopupMenuTest, AListRowsContextMenuNamesItsEntriesSeparatorsAndSubMenuInOrderAndRunsTheAnswer)
{
    openFiles();
    // The answer counts the commands in the question's order: 4 is "Date" in the sub-menu.
    GetHeadlessDialogScript().queueAnswer(4);
    ASSERT_TRUE(window->dispatchContextMenu(onRow(1)));
    EXPECT_EQ(list->getSelectedRows(), std::set<int32>{1});
    // Keys reach a sub-menu: down past "Rename" to "Sort By", right into it, Return on "Name".
    SetHeadlessDialogHook(
        [&](HeadlessWindow& popup, View& content)
        {
            for (int32 key : {KeyEvent::kKeyArrowDown, KeyEvent::kKeyArrowDown, KeyEvent::kKeyArrowRight})
                press(popup, key);
            EXPECT_EQ(static_cast<MenuView&>(content).countOpenLevels(), 2);
            press(popup, KeyEvent::kKeyReturn);
        });
    ASSERT_TRUE(window->dispatchContextMenu(onRow(1)));
    EXPECT_EQ(log, (std::vector<std::string>{"Date 1", "Name 1"}));
    const std::string question = "4:Open|Rename|-|Sort By>{Name|[x] Date}|-|(Delete)";
    EXPECT_EQ(requests(), (std::vector<std::string>{question, question}));
    // Outside the rows the model offers nothing.
    EXPECT_FALSE(window->dispatchContextMenu({10, 75}));
}

TEST_F(PopupMenuTest, AMenuWhoseModelIsReleasedWhileItIsOpenClosesAndRunsNothing)
{
    openFiles();
    SharedPtr<IMenu> shown;
    SetHeadlessDialogHook(
        [&](HeadlessWindow& popup, View&)
        {
            shown = SharedPtr<IMenu>(list->getOpenMenu());
            // The list lets its model go and the last reference to it goes too; then the user
            // presses the keys that would choose "Rename", whose handler holds the model without
            // counting it.
            list->setModel(nullptr);
            files = nullptr;
            for (int32 key : {KeyEvent::kKeyArrowDown, KeyEvent::kKeyReturn})
                press(popup, key);
        });
    ASSERT_TRUE(window->dispatchContextMenu(onRow(0)));
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isClosed());
    EXPECT_FALSE(shown->invokeItem(1, false));
    EXPECT_FALSE(list->getOpenMenu());
    EXPECT_EQ(requests().size(), 1u);
}
