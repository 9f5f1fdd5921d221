// The module's GUI services over the headless GUI library: the drag image's layout, the dialog
// runner and the task-list confirmation, with the framework's own theme as the module theme.
// The first test runs before any theme is loaded (the program loads none by itself).
#include "framework/components/application/application.h"
#include "framework/components/gui/draghandler.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/asyncoperation.h"
#include "framework/module/gui/dialogbuilder.h"
#include "framework/module/gui/dragcontrol.h"
#include "framework/module/gui/menuattributes.h"
#include "framework/module/gui/spritebuilder.h"
#include "framework/module/gui/tasklistcomponent.h"
#include "framework/module/tasks/filetask.h"
#include "framework/module/tasks/tasklist.h"
#include "framework/module/tests/guitesthelpers.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/views/hostview.h"
#include "platform/zykgui/views/tooltippopup.h"
#include "platform/zykgui/windows/guiclasses.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iscriptedservice.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

using namespace Zyk;
using namespace ZykModuleGuiTest;

namespace
{

// A task that writes down that it ran.
class LoggedTask final : public FileTask
{
public:
    // The log is kept by reference and must outlive the task. The path is stored as plain text for
    // the log and as a url for the task list, whose titles come out as the same path.
    LoggedTask(std::vector<std::string>& log, const char* path) : log(log), path(path)
    {
        setSourceUrl(Url(String::fromUTF8((std::string("file://") + path).c_str()), Url::kFile));
    }
    // Touches no file. Returning true is what makes the list mark the task as succeeded.
    bool run(IProgressNotify*) override
    {
        log.push_back(path);
        return true;
    }

private:
    std::vector<std::string>& log;
    std::string path;
};

// Counts the "itemChecked" messages of a model.
class ItemCheckedCounter final : public Object
{
public:
    int32 count = 0;
    // Other messages of the model pass uncounted, so a test can expect an exact number of check
    // changes.
    void notify(ISubject*, IMessage& message) override
    {
        if (message.getID() == CString(ListViewModel::kItemChecked))
            ++count;
    }
};

class TaskListDialogTest : public ::testing::Test
{
protected:
    TaskListDialogTest()
    {
        GetMainLoop().setMainThread();
        // The order fixes the row numbers the tests use: row 0 is a.preset, row 1 b.preset, row 2
        // c.preset. The list takes over the new tasks.
        for (const char* path : {"/tmp/a.preset", "/tmp/b.preset", "/tmp/c.preset"})
            list.addTask(new LoggedTask(ran, path));
        // Both scripts are shared by the whole process. Answers or recorded requests left by
        // another test would otherwise be used up or counted here.
        alertScript().resetScript();
        GetHeadlessDialogScript().resetScript();
    }
    ~TaskListDialogTest() override
    {
        // A hook may capture a test's local variables by reference, so it must not stay installed
        // once the test body has ended.
        SetHeadlessDialogHook(nullptr);
        alertScript().resetScript();
        GetHeadlessDialogScript().resetScript();
    }

    // Reads the states through the component's model, not from the list, so a comparison also
    // covers the model's mapping of rows to tasks.
    std::vector<int32> states()
    {
        std::vector<int32> result;
        for (int32 i = 0; i < component->getTaskListModel()->countRows(); ++i)
            result.push_back(component->getTaskListModel()->getTask(i)->getState());
        return result;
    }

    // Declared before the list because the tasks refer to it: members are destroyed in reverse
    // order, so the log goes after the tasks that write to it.
    std::vector<std::string> ran;
    TaskList list;
    // Built while the list is still empty, since the constructor body adds the tasks later. The
    // model must therefore show tasks added after the component was made.
    SharedPtr<TaskListComponent> component = SharedPtr<TaskListComponent>::adopt(new TaskListComponent(list));
};

TEST_F(TaskListDialogTest, WithoutAThemeTheHeaderTextIsAskedAsAYesNoQuestion)
{
    // A theme left loaded would make showDialog open the form instead of asking, so the test stops
    // here in that case.
    ASSERT_EQ(RuntimeEnvironment::instance().getTheme(), nullptr);
    // One answer for two calls: the first uses it up and is confirmed, the second finds none and
    // counts as declined.
    alertScript().queueAnswer(IAlertService::kAnswerConfirm);
    EXPECT_TRUE(component->showDialog(String(), String("Copy 3 files?")));
    EXPECT_FALSE(component->showDialog(String(), String("Copy 3 files?"))); // declined
    ASSERT_EQ(alertScript().countRequests(), 2);
    // Starts at a value that is not expected, so the check of the kind below shows that the
    // request filled it in.
    int32 kind = -1;
    EXPECT_EQ(requestText(alertScript(), 0, kind), "Copy 3 files?");
    EXPECT_EQ(kind, IAlertService::kQuestion);
    EXPECT_EQ(GetHeadlessDialogScript().countRequests(), 0);
}

TEST_F(TaskListDialogTest, TheDialogListsEveryTaskCheckedAndAnUncheckedTaskIsSkippedByTheRun)
{
    // Supplies the form. Without a theme showDialog would take the yes/no question instead, and
    // the hook would not run.
    const ScopedFrameworkTheme frameworkTheme;
    int32 shown = 0;
    // The hook plays the user while the dialog is open. An ASSERT inside it leaves only the
    // lambda, not the test, so `shown` is checked afterwards to prove that it ran.
    SetHeadlessDialogHook(
        [&](HeadlessWindow& window, View& content)
        {
            ++shown;
            EXPECT_EQ(content.getName(), TaskListComponent::kDefaultForm);
            EXPECT_NE(content.findChild("header"), nullptr);
            auto* listView = dynamic_cast<ListView*>(content.findChild("taskList"));
            ASSERT_NE(listView, nullptr);
            // The list view shows the component's model: a check column, then the titles.
            TaskListModel* model = component->getTaskListModel();
            EXPECT_EQ(listView->getModel(), static_cast<IItemModel*>(model));
            ASSERT_EQ(listView->countColumns(), 2);
            ASSERT_EQ(listView->countRows(), 3);
            MutableCString columnID;
            EXPECT_EQ(model->getColumnType(columnID, 0), ListViewModelBase::kCheckColumn);
            for (int32 i = 0; i < 3; ++i)
                EXPECT_TRUE(model->isChecked(i)) << i;
            auto checks = SharedPtr<ItemCheckedCounter>::adopt(new ItemCheckedCounter);
            // Observed only around the click, so the count covers that one change. The counter is
            // local to the hook and has to be removed from the model before it goes.
            model->addObserver(checks.get());
            // The user unticks the second task's check box.
            const Rect list = listView->getWindowRect();
            const Rect box = listView->getCellRect(1, 0);
            // The cell's rectangle is relative to the list view, while click wants window
            // coordinates. With the view at left 10 and a cell from 0 to 20, x is 10 + 20 / 2 =
            // 20. Here `list` is the view's rectangle, which hides the fixture's task list.
            window.click({list.left + (box.left + box.right) / 2, list.top + (box.top + box.bottom) / 2});
            model->removeObserver(checks.get());
            EXPECT_FALSE(model->isChecked(1));
            EXPECT_EQ(model->getTask(1)->getState(), FileTask::kSkipped);
            EXPECT_EQ(checks->count, 1);
            // Paints once with the box unticked, so drawing that state is exercised too.
            window.render();
        });
    // Has to be queued before showDialog, which returns only when the dialog has ended.
    GetHeadlessDialogScript().queueAnswer(DialogBuilder::kConfirmed);
    EXPECT_TRUE(component->showDialog(String(), String("Copy 3 files?")));
    EXPECT_EQ(shown, 1);

    Variant header;
    component->findParameter(CString("headerText"))->getValue(header);
    EXPECT_EQ(header.asString().compare(String("Copy 3 files?")), 0);
    TaskListModel* model = component->getTaskListModel();
    // The component hands out its model under the name "taskList", the same name the form gives
    // its list view; an unknown name yields null.
    EXPECT_EQ(component->getObject(CString("taskList")), static_cast<IItemModel*>(model));
    EXPECT_EQ(component->getObject(CString("other")), nullptr);
    EXPECT_EQ(model->getTitle(0).compare(String("/tmp/a.preset")), 0);
    EXPECT_EQ(model->getTitle(2).compare(String("/tmp/c.preset")), 0);
    // The mark is stored as the task's state, so it outlives the dialog and reaches the run below.
    EXPECT_EQ(states(), (std::vector<int32>{FileTask::kPending, FileTask::kSkipped, FileTask::kPending}));

    EXPECT_TRUE(list.run(String("Copying")));
    EXPECT_EQ(ran, (std::vector<std::string>{"/tmp/a.preset", "/tmp/c.preset"}));
    EXPECT_EQ(states(), (std::vector<int32>{FileTask::kSucceeded, FileTask::kSkipped, FileTask::kSucceeded}));
}

TEST_F(TaskListDialogTest, ACanceledDialogAnswersFalseAndAFormTheThemeLacksFallsBackToTheQuestion)
{
    const ScopedFrameworkTheme frameworkTheme;
    // No answer is queued, so the dialog ends canceled. That is a real answer: the alert count of
    // 0 shows that a cancel does not lead on to the question.
    EXPECT_FALSE(component->showDialog(String(), String("Delete 3 files?")));
    EXPECT_EQ(GetHeadlessDialogScript().countRequests(), 1);
    EXPECT_EQ(alertScript().countRequests(), 0);

    alertScript().queueAnswer(IAlertService::kAnswerConfirm);
    EXPECT_TRUE(component->showDialog(String("Zyk/NoSuchDialog"), String("Delete 3 files?")));
    EXPECT_EQ(alertScript().countRequests(), 1);
    // Rechecking a task makes it pending again.
    TaskListModel* model = component->getTaskListModel();
    model->setChecked(0, false);
    model->setChecked(0, true);
    EXPECT_EQ(states(), (std::vector<int32>{FileTask::kPending, FileTask::kPending, FileTask::kPending}));
    // Row 3 is one past the last of the three rows; the model refuses it and reports that nothing
    // was set.
    EXPECT_FALSE(model->setChecked(3, false));
}

TEST_F(TaskListDialogTest, ModifierClicksOnACheckBoxSetEveryTaskAtOnce)
{
    TaskListModel* model = component->getTaskListModel();
    // Calls the model directly, so neither a theme nor a list view is needed. The modifier is
    // combined with the left button as flags of one event, and column 0 is the check column.
    auto click = [&](int32 row, int32 keys)
    {
        GUIMouseEvent event;
        event.keys = kLButton | keys;
        ColumnClick columnClick;
        columnClick.event = &event;
        EXPECT_TRUE(model->onColumnClick(ItemIndex::fromRow(row), 0, columnClick));
    };
    // The command key gives every row the opposite of the clicked one's mark.
    click(0, kCommandKey);
    // Row 0 was checked, so its opposite, unchecked, went to all three rows.
    EXPECT_EQ(states(), (std::vector<int32>{FileTask::kSkipped, FileTask::kSkipped, FileTask::kSkipped}));
    // Shift checks the clicked row alone.
    click(2, kShiftKey);
    EXPECT_EQ(states(), (std::vector<int32>{FileTask::kSkipped, FileTask::kSkipped, FileTask::kPending}));
    EXPECT_TRUE(list.run(String("Copying")));
    EXPECT_EQ(ran, (std::vector<std::string>{"/tmp/c.preset"}));
}

class DialogRunnerTest : public TaskListDialogTest
{
protected:
    // Built after the base fixture and destroyed before it, so the theme is already unloaded when
    // the base resets the scripts.
    ScopedFrameworkTheme frameworkTheme;
};

TEST_F(DialogRunnerTest, ResultsComeFromTheDialogAndAMissingFormEndsCanceled)
{
    DialogBuilder builder;
    ASSERT_TRUE(builder.isValid());
    GetHeadlessDialogScript().queueAnswer(DialogBuilder::kConfirmed);
    EXPECT_EQ(builder.runDialog(String("Zyk/TaskListDialog"), static_cast<IController*>(component.get()),
                                String("Copy")),
              DialogBuilder::kConfirmed);
    // The same call as before, but the single queued answer has been used up, so it ends canceled.
    EXPECT_EQ(builder.runDialog(String("Zyk/TaskListDialog"), static_cast<IController*>(component.get()),
                                String("Copy")),
              DialogBuilder::kCanceled);
    GetHeadlessDialogScript().queueAnswer(DialogBuilder::kConfirmed);
    // The form is missing, so no dialog opens and the answer queued above is not used up. It stays
    // in the queue and confirms the first text dialog below, which queues none of its own.
    EXPECT_EQ(builder.runDialog(String("Zyk/Missing"), nullptr, String("Copy")), DialogBuilder::kCanceled);

    String name("Preset 1");
    EXPECT_TRUE(builder.runTextDialog(name, CString("name"), String("Rename"), String()));
    EXPECT_EQ(name.compare(String("Preset 1")), 0);
    // Canceled, because the leftover answer went to the call before.
    EXPECT_FALSE(builder.runTextDialog(name, CString("name"), String("Rename"), String()));

    GetHeadlessDialogScript().queueAnswer(DialogBuilder::kConfirmed);
    auto operation = SharedPtr<IAsyncOperation>::adopt(builder.runDialogAsync(
        String("Zyk/TaskListDialog"), static_cast<IController*>(component.get()), String("Copy")));
    ASSERT_TRUE(operation);
    // The headless dialog has already ended when runDialogAsync returns, so the result can be read
    // at once without running the main loop.
    EXPECT_EQ(operation->getState(), IAsyncInfo::kCompleted);
    Variant result;
    operation->getResult(result);
    EXPECT_EQ(result.asInt(), DialogBuilder::kConfirmed);
    // Where runDialog reports a missing form as canceled, the asynchronous call gives no operation
    // at all, so its callers have to check for null.
    EXPECT_EQ(builder.runDialogAsync(String("Zyk/Missing"), nullptr, String("Copy")), nullptr);

    // Every dialog that opened was recorded with its form and title.
    const char* expected[] = {"Zyk/TaskListDialog|Copy", "Zyk/TaskListDialog|Copy", "|Rename", "|Rename",
                              "Zyk/TaskListDialog|Copy"};
    // Seven calls were made, but the two for "Zyk/Missing" opened nothing and left no record. The
    // text dialogs have no form name, so their records begin with the bar.
    ASSERT_EQ(GetHeadlessDialogScript().countRequests(), 5);
    for (int32 i = 0; i < 5; ++i)
    {
        int32 kind = -1;
        EXPECT_EQ(requestText(GetHeadlessDialogScript(), i, kind), expected[i]) << i;
    }
}

TEST_F(DialogRunnerTest, TheFrameworkThemeBuildsItsOwnForms)
{
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    ASSERT_NE(theme, nullptr);
    for (const char* form : {"AboutApplication", "Zyk/TaskListDialog", "Zyk/ProgressDialog"})
    {
        // One component serves as the controller of all three forms. Each view is released at the
        // end of its pass, before the fixture unloads the theme.
        auto view =
            SharedPtr<IView>::adopt(theme->createView(form, static_cast<IController*>(component.get())));
        EXPECT_TRUE(view) << form;
    }
    EXPECT_NE(theme->getVisualStyle(SpriteBuilder::kStyleName), nullptr);
}

// A view the drag starts from, and an icon that only takes room.
class StubView final : public RefCounted<IView>
{
};
class StubIcon final : public RefCounted<IUnknown>
{
};

struct SpriteTest : ::testing::Test
{
    SpriteTest()
    {
        view = makeShared<StubView>();
        icon = makeShared<StubIcon>();
        // No theme is given, and the module has none loaded at this point, so the builder falls
        // back on its built-in look.
        builder.setView(view.get(), nullptr);
    }
    ~SpriteTest() override
    {
        // createSprite hands the caller a plain pointer with a reference to give back. It stays
        // null in tests that build no image.
        if (image)
            GetPlugInManager().releaseInstance(image);
    }
    // Measures with the same library calls and UTF-8 text the layout is compared against, so the
    // expected sizes do not depend on a particular font.
    static int32 width(const String& text, const Font& font)
    {
        MutableCString utf8(text, kEncodingUTF8);
        return measureTextWidth(utf8.str(), font);
    }
    static int32 height(const String& text, const Font& font)
    {
        Rect extent;
        MutableCString utf8(text, kEncodingUTF8);
        measureText(extent, utf8.str(), font);
        return extent.getHeight();
    }

    SharedPtr<StubView> view;
    SharedPtr<StubIcon> icon;
    SpriteBuilder builder;
    ISpriteImage* image = nullptr;
};

TEST_F(SpriteTest, OneItemWithAnIconShowsTheIconLargeInFrontOfItsText)
{
    const String text("Preset 1");
    builder.addItem(icon.get(), text, 0);
    Sprite* sprite = builder.getSprite();
    ASSERT_NE(sprite, nullptr);
    // Read before createSprite, because that call moves the sprite into the image and the builder
    // starts another one.
    const int32 margin = sprite->margin;
    const int32 spacing = sprite->spacing;
    image = builder.createSprite(0);
    ASSERT_NE(image, nullptr);
    const int32 textWidth = width(text, builder.getFont());
    const int32 textHeight = height(text, builder.getFont());
    // With a margin of 3, a spacing of 2 and a text 50 wide and 12 high, the width is 34 + 2 + 50
    // + 6 = 92 and the height max(32, 12) + 6 = 38.
    EXPECT_EQ(image->getSize(),
              (Rect{0, 0, 34 + spacing + textWidth + 2 * margin, std::max(32, textHeight) + 2 * margin}));
    auto* shown = dynamic_cast<Sprite*>(image->getContent());
    ASSERT_NE(shown, nullptr);
    // One item was added, but a lone item with an icon is split in two: the large icon first, then
    // the text without an icon. Their rectangles start at 0, so the margin is not part of them.
    ASSERT_EQ(shown->getEntries().size(), 2u);
    const SpriteEntry& leading = shown->getEntries().front();
    EXPECT_EQ(leading.rect, (Rect{0, 0, 34, 32}));
    EXPECT_EQ(leading.icon.get(), static_cast<IUnknown*>(icon.get()));
    const SpriteEntry& item = shown->getEntries().back();
    EXPECT_EQ(item.icon, nullptr);
    EXPECT_EQ(item.rect, (Rect{34 + spacing, 0, 34 + spacing + textWidth, textHeight}));
    // The builder starts a new sprite for the next drag.
    EXPECT_NE(builder.getSprite(), shown);
}

TEST_F(SpriteTest, HeadersAndAnItemStackTopToBottomWithNothingReplaced)
{
    const String texts[] = {String("Presets"), String("Channel 1"), String("Channel 2"), String("Item")};
    builder.addHeader(texts[0], 0);
    builder.addHeader(texts[1], 0);
    builder.addHeader(texts[2], 0);
    builder.addItem(icon.get(), texts[3], 0);
    Sprite* sprite = builder.getSprite();
    const int32 margin = sprite->margin;
    const int32 spacing = sprite->spacing;
    // A copy, so making it bold leaves the builder's own font as it is for the item.
    Font header = builder.getFont();
    header.style |= Font::kBold;
    image = builder.createSprite(0);
    ASSERT_NE(image, nullptr);
    auto* shown = dynamic_cast<Sprite*>(image->getContent());
    ASSERT_EQ(shown->getEntries().size(), 4u);
    int32 y = 0;
    int32 widest = 0;
    int32 i = 0;
    for (const SpriteEntry& entry : shown->getEntries())
    {
        const bool isItem = i == 3;
        // Among headers the item keeps a small icon: 18 extra in width and at least 16 in height,
        // against 34 and 32 for a lone item.
        const int32 w = width(texts[i], isItem ? builder.getFont() : header) + (isItem ? 18 : 0);
        const int32 h = isItem ? std::max(16, height(texts[i], builder.getFont())) : height(texts[i], header);
        EXPECT_EQ(entry.rect, (Rect{0, y, w, y + h})) << i;
        EXPECT_EQ(entry.isHeader(), !isItem) << i;
        widest = std::max(widest, w);
        // The next entry starts one spacing below this one. With headers 12 high and a spacing of
        // 2 the tops are 0, 14, 28 and 42.
        y += h + spacing;
        ++i;
    }
    // The loop added a spacing after the last entry too, which is taken off again. With the last
    // top at 42 and a height of 16, y ends at 60, so the height is 60 - 2 + 2 * 3 = 64 for a
    // margin of 3.
    EXPECT_EQ(image->getSize(), (Rect{0, 0, widest + 2 * margin, y - spacing + 2 * margin}));
}

TEST_F(SpriteTest, EntriesOfALowerLevelGoBeforeTheFirstOfAGreaterOne)
{
    builder.addItem(nullptr, String("second"), 1);
    builder.addItem(nullptr, String("third"), 2);
    // Level 0 goes in front of both earlier entries. The next one, of level 2, finds no greater
    // level and lands at the end, behind "third", so equal levels keep the order in which they
    // were added.
    builder.addHeader(String("first"), 0);
    builder.addItem(nullptr, String("fourth"), 2);
    std::vector<std::string> order;
    for (const SpriteEntry& entry : builder.getSprite()->getEntries())
        order.push_back(MutableCString(entry.text, kEncodingUTF8).str());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third", "fourth"}));
}

TEST_F(SpriteTest, NoSpriteWithoutEntriesOrWithoutAView)
{
    Sprite* before = builder.getSprite();
    EXPECT_EQ(builder.createSprite(0), nullptr);
    // A refused build keeps the current sprite; only a successful one replaces it.
    EXPECT_EQ(builder.getSprite(), before);

    SpriteBuilder viewless;
    // Without a view there is no sprite to add to, so the item is dropped without an error.
    viewless.addItem(icon.get(), String("x"), 0);
    EXPECT_EQ(viewless.getSprite(), nullptr);
    EXPECT_EQ(viewless.createSprite(0), nullptr);
}

TEST_F(SpriteTest, ADragHandlerShowsTheBuildersImageBelowThePointerAndHidesItWhenItGoes)
{
    auto handler = SharedPtr<DragHandler>::adopt(new DragHandler(view.get()));
    // Nothing built yet: the handler stays without an image.
    EXPECT_FALSE(builder.createDragSprite(*handler, 0));
    EXPECT_FALSE(handler->hasSprite());

    builder.addHeader(String("2 presets"), 0);
    builder.addItem(icon.get(), String("Preset 1"), 1);
    ASSERT_TRUE(builder.createDragSprite(*handler, 0));
    ASSERT_TRUE(handler->hasSprite());
    EXPECT_EQ(builder.getSprite()->isEmpty(), true); // the next drag starts a new sprite
    // The handler holds the sprite through a general interface, so the image interface has to be
    // asked for before its content can be reached.
    auto shown = UnknownPtr<ISpriteImage>(handler->getSprite());
    ASSERT_TRUE(shown);
    EXPECT_NE(dynamic_cast<Sprite*>(shown->getContent()), nullptr);

    GUIDragEvent over;
    over.where = {40, 12};
    handler->dragEnter(over);
    EXPECT_TRUE(GetHeadlessGuiLog().spriteVisible);
    EXPECT_EQ(GetHeadlessGuiLog().spriteX, 40);
    // The pointer's x is passed on as it is, while y is moved by the drag offset, which keeps the
    // image clear of the pointer.
    EXPECT_EQ(GetHeadlessGuiLog().spriteY, 12 + SpriteBuilder::getDragOffset().y);
    over.where = {50, 20};
    handler->dragOver(over);
    EXPECT_EQ(GetHeadlessGuiLog().spriteX, 50);
    EXPECT_EQ(GetHeadlessGuiLog().spriteY, 20 + SpriteBuilder::getDragOffset().y);

    // Releases the handler while `shown` still refers to the image, so it is the handler's end
    // that hides the sprite, not the image's.
    handler = nullptr;
    EXPECT_FALSE(GetHeadlessGuiLog().spriteVisible);
}

TEST_F(SpriteTest, ChangingAnItemTextResizesTheImageAndTheSameTextInOtherCaseChangesNothing)
{
    builder.addHeader(String("Copy"), 0);
    builder.addItem(nullptr, String("a"), 0);
    image = builder.createSprite(0);
    ASSERT_NE(image, nullptr);
    const Rect before = image->getSize();
    auto* shown = dynamic_cast<Sprite*>(image->getContent());
    // false means that nothing changed and no new layout is needed. The next line gets the same
    // answer for index 2, which is past the two entries.
    EXPECT_FALSE(shown->setEntryText(0, String("COPY")));
    EXPECT_FALSE(shown->setEntryText(2, String("none")));
    // Takes the image, not the sprite, because the image's own size has to follow the new layout.
    // Index 1 is the item below the header.
    SpriteBuilder::updateItemText(image, 1, String("a much longer text than before"));
    EXPECT_GT(image->getSize().getWidth(), before.getWidth());
    EXPECT_EQ(image->getSize(), (Rect{0, 0, shown->getWidth(), shown->getHeight()}));
}

TEST_F(SpriteTest, TheThemesSpriteStyleSetsTheLook)
{
    const ScopedFrameworkTheme frameworkTheme;
    // The fixture's builder got its view before the theme was loaded, so a new one is set up here.
    // With no theme passed, it takes the style from the module's theme.
    SpriteBuilder styled;
    styled.setView(view.get(), nullptr);
    Sprite* sprite = styled.getSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->background, Color(0xf0, 0xf0, 0xf0));
    EXPECT_EQ(sprite->border.width, 1.f);
    EXPECT_EQ(sprite->border.color, Color(0x80, 0x80, 0x80));
    EXPECT_EQ(sprite->margin, 3);
    EXPECT_EQ(sprite->spacing, 2);
    EXPECT_EQ(styled.getTextColor(), Color(0, 0, 0));
}

TEST_F(SpriteTest, ABackgroundImageOfTheStyleIsDrawnInPlaceOfTheBackground)
{
    const std::filesystem::path root = makeThemeFolder("sprite");
    // The style names both an image and a blue back colour, so the colour of a drawn pixel tells
    // which of them was used.
    std::ofstream(root / "theme.xml") << R"(<Theme name="sprites">
  <Images> <Image name="SpriteBack" file="images/back.png"/> </Images>
  <Styles> <Style name="Standard.Sprite" background="SpriteBack" backcolor="#0000ff"/> </Styles>
</Theme>)";
    Bitmap back(8, 8);
    Graphics(back).fillRect({0, 0, 8, 8}, SolidBrush{Color(255, 0, 0)});
    // The image file has to exist before the theme that refers to it is loaded and used.
    ASSERT_TRUE(back.writePng((root / "images" / "back.png").string().c_str()));
    SharedPtr<Theme> theme = loadThemeFolder(root);
    ASSERT_TRUE(theme);

    SpriteBuilder styled;
    // The theme is passed explicitly because it was loaded on its own and is not the module's.
    styled.setView(view.get(), static_cast<ITheme*>(theme.get()));
    styled.addItem(nullptr, String("x"), 0);
    Sprite* sprite = styled.getSprite();
    ASSERT_TRUE(sprite->backgroundImage);
    // Lays the sprite out, which createSprite is not called to do here; the bitmap below takes its
    // size from the result.
    ASSERT_TRUE(sprite->prepare(0));
    Bitmap drawn(sprite->getWidth(), sprite->getHeight());
    Graphics graphics(drawn);
    // The pixel checked next lies near the corner, on the background. Its alpha is masked off, so
    // the red of the image reads as 0x00FF0000.
    sprite->draw(graphics, {0, 0, sprite->getWidth(), sprite->getHeight()});
    // The image (scaled over the whole sprite), not the blue back colour.
    EXPECT_EQ(drawn.getPixel(1, 1) & 0x00FFFFFFu, 0x00FF0000u);
}

} // namespace
