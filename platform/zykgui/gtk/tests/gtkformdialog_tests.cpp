// Dialogs hosting forms on the desktop (the dialog builder's GTK form): the theme's form in a
// GtkDialog's drawing area, used like any window of the back end, answered through GTK.
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/gtk/gtkhostwindow.h"
#include "platform/zykgui/gtk/tests/gtkdialogresponder.h"
#include "platform/zykgui/gtk/tests/gtktestapp.h"
#include "platform/zykgui/gtk/tests/gtktestsupport.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ipluginmanager.h"

using namespace GtkTest;

namespace
{

struct ResultRecorder final : RefCounted<IDialogResultHandler>
{
    // A list and not a single value, so a handler called twice or not at all is noticed.
    std::vector<int32> results;
    void onDialogResult(int32 result) override { results.push_back(result); }
};

// Loads a theme written to a temporary-style test folder and gives it to a dialog builder, along
// with a controller whose solo parameter the hosted form can edit. The tests run dialogs through
// the builder and answer them with a DialogResponder.
class GtkFormDialogTest : public testing::Test
{
protected:
    GtkFormDialogTest() : folder("gtkdialogs")
    {
        // The theme's files must be in the folder before the source opens it.
        writeTestTheme(folder);
        SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder.getUrl());
        std::string error;
        theme = Theme::load(source.get(), "en", error);
        // Only the non-fatal checks can stand in a constructor, as googletest's fatal ones return
        // from the function.
        EXPECT_TRUE(theme) << error;
        footer = SharedPtr<TestController>::adopt(new TestController);
        solo = footer->add("solo");
        void* object = nullptr;
        EXPECT_EQ(GetPlugInManager().createInstance(kDialogBuilderClassID, IDialogRunner::iid, &object),
                  kResultOk);
        builder = SharedPtr<IDialogRunner>::adopt(static_cast<IDialogRunner*>(object));
        builder->setTheme(static_cast<ITheme*>(theme.get()));
        flushEvents();
    }
    // Runs after each test of the fixture: whatever way a dialog was answered, none may still be
    // showing.
    ~GtkFormDialogTest() override { EXPECT_EQ(DialogResponder::findShown(GTK_TYPE_DIALOG), nullptr); }

    // The host of the form inside the shown dialog.
    static GtkHostWindow* hostIn(GtkDialog* dialog)
    {
        // Finds the form by widget type and maps the drawing area back to its host. Null means the
        // dialog has no drawing area or the area belongs to no host, so callers check before use.
        GtkWidget* area = DialogResponder::findDescendant(GTK_WIDGET(dialog), [](GtkWidget* widget)
                                                          { return GTK_IS_DRAWING_AREA(widget); });
        return area ? GtkHostWindow::fromWidget(area) : nullptr;
    }

    int32 soloValue() const
    {
        Variant value;
        solo->getValue(value);
        return value.asInt();
    }

    ThemeFolder folder;
    SharedPtr<Theme> theme;
    SharedPtr<TestController> footer;
    // A plain pointer without a reference of its own, so footer has to stay alive as long as it is
    // read.
    TestParam* solo = nullptr;
    SharedPtr<IDialogRunner> builder;
};

TEST_F(GtkFormDialogTest, FormIsHostedInAModalDialogAndItsAnswerIsTheResult)
{
    // Closing the dialog's window arrives as the delete event and has to count as a cancel, the
    // same as the button.
    const std::pair<int, int32> cases[] = {
        {GTK_RESPONSE_OK, IDialogRunner::kResultConfirmed},
        {GTK_RESPONSE_CANCEL, IDialogRunner::kResultCanceled},
        {GTK_RESPONSE_DELETE_EVENT, IDialogRunner::kResultCanceled},
    };
    for (const auto& [response, expected] : cases)
    {
        // Filled by the callback and checked after runDialog returns, when the dialog can no
        // longer be asked.
        std::string hostedForm;
        int32 areaWidth = 0;
        // Set up before runDialog, because that call returns only with the answer. The callback
        // therefore has to inspect the dialog while the call is still running.
        DialogResponder responder(
            GTK_TYPE_DIALOG, response,
            [&](GtkDialog* dialog)
            {
                GtkHostWindow* host = hostIn(dialog);
                // Returns before touching the content if there is no hosted form yet, so the name
                // and width below are read from a real one.
                if (!host || !host->getContent())
                    return false;
                hostedForm = host->getContent()->getName();
                areaWidth = gtk_widget_get_allocated_width(host->getArea());
                // Kept beside the other screenshots of the back end.
                GtkScreenshot::Size size;
                EXPECT_TRUE(DialogResponder::screenshot(dialog, screenshotPath("form-dialog.png"), &size));
                // A lower bound only: the dialog around the 40 wide form and the display's scale
                // can both make the picture wider.
                EXPECT_GE(size.width, 40);
                return true;
            });
        EXPECT_EQ(
            builder->runDialog(u"Test/Footer", static_cast<IController*>(footer.get()), u"Solo", 66, 0x30000),
            expected);
        EXPECT_TRUE(responder.hasAnswered());
        EXPECT_EQ(responder.getTitle(), "Solo");
        EXPECT_EQ(hostedForm, "Test/Footer");
        EXPECT_EQ(areaWidth, 40); // the form's size
    }
}

TEST_F(GtkFormDialogTest, ClickInTheHostedFormEditsTheControllersParameter)
{
    // The press and release go to the host itself, in the form's coordinates, and the dialog is
    // then confirmed by the responder.
    DialogResponder responder(GTK_TYPE_DIALOG, GTK_RESPONSE_OK,
                              [&](GtkDialog* dialog)
                              {
                                  GtkHostWindow* host = hostIn(dialog);
                                  if (!host)
                                      return false;
                                  host->dispatchMouseDown({20, 15});
                                  host->dispatchMouseUp({20, 15});
                                  return true;
                              });
    EXPECT_EQ(builder->runDialog(u"Test/Footer", static_cast<IController*>(footer.get()), u"Solo", 66, 0),
              IDialogRunner::kResultConfirmed);
    // Read after the dialog has gone: the click changed the controller's own parameter, and the
    // value outlives the form.
    EXPECT_EQ(soloValue(), 1);
}

TEST_F(GtkFormDialogTest, DialogThatDoesNotWaitTellsItsHandlerWhenAnswered)
{
    auto recorder = makeShared<ResultRecorder>();
    // Returns at once with kResultOk, which says that the dialog was opened and nothing about its
    // answer. The answer goes to the recorder.
    ASSERT_EQ(builder->runDialogAsync(u"Test/Footer", static_cast<IController*>(footer.get()), u"Solo", 66, 0,
                                      recorder.get()),
              kResultOk);
    flushEvents();
    GtkWidget* shown = DialogResponder::findShown(GTK_TYPE_DIALOG);
    ASSERT_NE(shown, nullptr);
    // The handler must not be called before the user has answered.
    EXPECT_TRUE(recorder->results.empty());
    gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_OK);
    // gtk_dialog_response emits its signal synchronously, so the result is checked without running
    // the event loop first.
    EXPECT_EQ(recorder->results, std::vector<int32>{IDialogRunner::kResultConfirmed});
    // Lets the closing finish before the fixture's destructor looks for dialogs still shown.
    flushEvents();
}

TEST_F(GtkFormDialogTest, UnknownFormOpensNoDialog)
{
    auto recorder = makeShared<ResultRecorder>();
    // The blocking call reports a missing form as canceled, which a caller cannot tell from a
    // user's cancel. The call that does not wait returns kResultFailed and leaves its handler
    // uncalled.
    EXPECT_EQ(builder->runDialog(u"Test/Missing", nullptr, u"Missing", 66, 0),
              IDialogRunner::kResultCanceled);
    EXPECT_EQ(builder->runDialogAsync(u"Test/Missing", nullptr, u"Missing", 66, 0, recorder.get()),
              kResultFailed);
    flushEvents();
    EXPECT_EQ(DialogResponder::findShown(GTK_TYPE_DIALOG), nullptr);
    EXPECT_TRUE(recorder->results.empty());
}

TEST_F(GtkFormDialogTest, TextDialogReturnsTheTypedTextCutToTheBufferAtAWholeCharacter)
{
    struct Case
    {
        const char* typed;
        // The buffer's length in UTF-16 units, including the terminating zero: 5 leaves room for
        // the four letters of "Scen".
        int32 size;
        int response;
        bool confirmed;
        std::u16string expected;
    };
    // In the third case three units are free after the terminator is counted. "ab" takes two and
    // the typed symbol needs a pair, so the cut falls before it and one unit stays unused.
    const Case cases[] = {
        {"Scene 12", 32, GTK_RESPONSE_OK, true, u"Scene 12"},
        {"Scene 12", 5, GTK_RESPONSE_OK, true, u"Scen"},
        {"ab\xF0\x9F\x8E\x9A", 4, GTK_RESPONSE_OK, true, u"ab"}, // no half of the surrogate pair
        {"Scene 12", 32, GTK_RESPONSE_CANCEL, false, u"Old name"},
    };
    for (const Case& c : cases)
    {
        std::u16string offered;
        DialogResponder responder(
            GTK_TYPE_DIALOG, c.response,
            [&](GtkDialog* dialog)
            {
                GtkWidget* entry = DialogResponder::findDescendant(GTK_WIDGET(dialog), [](GtkWidget* widget)
                                                                   { return GTK_IS_ENTRY(widget); });
                if (!entry)
                    return false;
                // The text offered is read before it is replaced, since the next line overwrites
                // it.
                offered = String::fromUTF8(gtk_entry_get_text(GTK_ENTRY(entry))).getChars();
                gtk_entry_set_text(GTK_ENTRY(entry), c.typed);
                return true;
            });
        std::vector<uchar16> buffer(size_t(c.size), 0);
        // "Old name" is 9 units with its zero. In a buffer of 5 the copy stops at "Old n", and the
        // zero written below leaves "Old " as the starting text.
        std::copy_n(u"Old name", std::min<size_t>(9, buffer.size()), buffer.begin());
        // A shortened copy has no terminator of its own, so the last unit is set in every case.
        buffer.back() = 0;
        // Taken before the call, because the dialog writes its result into the same buffer.
        const std::u16string before(buffer.data());
        EXPECT_EQ(builder->runTextDialog(buffer.data(), c.size, "name", u"Rename", u""), c.confirmed)
            << c.typed;
        // For the canceled case this expects "Old name": the typed text must not reach the buffer.
        EXPECT_EQ(std::u16string(buffer.data()), c.expected) << c.typed;
        EXPECT_EQ(responder.getTitle(), "Rename");
        EXPECT_EQ(offered, before); // the entry starts with the text given
    }
}

TEST(GtkKeyBindingEditor, ListsEveryBoundCommandWithItsKeysAsTheMenusShowThemAndChangesNothing)
{
    // Binds one command to two keys, so the list has to show both in one row, in the order given
    // here.
    ASSERT_EQ(GetCommandTable().loadCommands(openHomeFile("editor/commands.xml", R"(<Commands>
  <Command category="Scene" name="Rename Scene"> <Key name="Command+Shift+R"/> <Key name="F2"/> </Command>
</Commands>)")
                                                 .get(),
                                             1),
              kResultOk);
    void* object = nullptr;
    ASSERT_EQ(GetPlugInManager().createInstance(kKeyBindingEditorClassID, IKeyBindingEditor::iid, &object),
              kResultOk);
    auto editor = SharedPtr<IKeyBindingEditor>::adopt(static_cast<IKeyBindingEditor*>(object));

    // Copied out of the tree while the dialog is open, for the checks after runModal.
    std::string category, keys;
    DialogResponder responder(
        GTK_TYPE_DIALOG, GTK_RESPONSE_CLOSE,
        [&](GtkDialog* dialog)
        {
            GtkWidget* view = DialogResponder::findDescendant(GTK_WIDGET(dialog), [](GtkWidget* widget)
                                                              { return GTK_IS_TREE_VIEW(widget); });
            if (!view)
                return false;
            GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
            GtkTreeIter row;
            // The table is shared by the process and may hold other commands, so the rows are
            // searched by name and their number is not checked.
            for (bool more = gtk_tree_model_get_iter_first(model, &row); more;
                 more = gtk_tree_model_iter_next(model, &row))
            {
                gchar *rowCategory = nullptr, *rowName = nullptr, *rowKeys = nullptr;
                // Column and target come in pairs, ended by -1: 0 is the category, 1 the name, 2
                // the keys. The strings are copies that belong to the caller, hence the g_free
                // calls for each row.
                gtk_tree_model_get(model, &row, 0, &rowCategory, 1, &rowName, 2, &rowKeys, -1);
                if (std::string(rowName) == "Rename Scene")
                {
                    category = rowCategory;
                    keys = rowKeys;
                }
                g_free(rowCategory);
                g_free(rowName);
                g_free(rowKeys);
            }
            return true;
        });
    EXPECT_NE(editor->runModal(), 0); // nothing to save
    EXPECT_TRUE(responder.hasAnswered());
    EXPECT_EQ(responder.getTitle(), "Keyboard Shortcuts");
    EXPECT_EQ(category, "Scene");
    // The menus' spelling differs from the file's: "Command+Shift+R" is shown as "Shift+Ctrl+R",
    // and the second key follows after a comma.
    EXPECT_EQ(keys, "Shift+Ctrl+R, F2");
}

TEST(GtkKeyBindingEditor, BoundCommandsAreListedInReadingOrderWithinTheirBuffers)
{
    ICommandTable& table = GetCommandTable();
    // Other tests may have bound commands already, so the indexes and counts below are relative to
    // this number.
    const int32 before = table.countBoundCommands();
    // The table keeps its bindings as long as the process: each run of this test binds commands
    // of a category of its own, so they are new to the table.
    static int run = 0;
    const std::string editor = "Editor" + std::to_string(++run);
    // Builds one command element in this run's category, bound to a single key.
    const auto command = [&](const std::string& name, const std::string& key)
    {
        return "  <Command category=\"" + editor + "\" name=\"" + name + "\"> <Key name=\"" + key +
               "\"/> </Command>\n";
    };
    const std::string document =
        "<Commands>\n" + command("First", "Command+1") + command("Second", "Command+2") + "</Commands>";
    ASSERT_EQ(table.loadCommands(openHomeFile("editor/order.xml", document).get(), 1), kResultOk);
    // Both commands are new to the table, so exactly two are added. They sit at the zero-based
    // indexes before and before + 1.
    ASSERT_EQ(table.countBoundCommands(), before + 2);
    char category[16];
    char name[16];
    ASSERT_EQ(table.getBoundCommand(before + 1, category, 16, name, 16), kResultOk);
    EXPECT_EQ(std::string(category), editor);
    EXPECT_STREQ(name, "Second");
    // An index just past the end and a negative one both give kResultFalse.
    EXPECT_EQ(table.getBoundCommand(before + 2, category, 16, name, 16), kResultFalse);
    EXPECT_EQ(table.getBoundCommand(-1, category, 16, name, 16), kResultFalse);
    // A buffer that is too short is an error of its own, kResultFailed, and not a silently
    // shortened name. The index itself is valid here.
    EXPECT_EQ(table.getBoundCommand(before, category, 16, name, 5), kResultFailed); // "First" needs 6
}

} // namespace

namespace
{

// A text parameter, as the fields of the framework's store preset dialog bind them.
class TextParam final : public ParameterBase
{
public:
    TextParam(const char* name, const char* initial) : ParameterBase(name), text(String::fromUTF8(initial)) {}

    int32 getType() const override { return kString; }
    void getValue(Variant& result) const override { result = Variant::held(text); }
    void setValue(const Variant& value, bool update) override
    {
        text = value.asString();
        // Observers are told only on request, and after the text has changed, so they read the new
        // value.
        if (update)
            performUpdate();
    }
    // Text has no range to be limited to, so the value passes unchanged.
    void boundValue(Variant& result, const Variant& value) const override { result = value; }
    // Goes through setValue, so text from either route is stored and announced the same way.
    void fromString(const String& value, bool update) override { setValue(Variant::held(value), update); }

    std::string utf8() const { return text.toUtf8(); }

private:
    String text;
};

class FieldController final : public RefCounted<IController>
{
public:
    // The controller keeps the reference and returns a plain pointer. Later calls may move the
    // vector's entries but not the parameters they point to, so the pointer stays good while the
    // controller lives.
    TextParam* add(const char* name, const char* initial)
    {
        fields.push_back(SharedPtr<TextParam>::adopt(new TextParam(name, initial)));
        return fields.back().get();
    }
    int32 countParameters() override { return int32(fields.size()); }
    IParameter* getParameterAt(int32 index) override
    {
        // Any index outside the list, negative ones included, gives null. The range is checked
        // before the cast to an unsigned type.
        return index >= 0 && index < countParameters() ? fields[size_t(index)].get() : nullptr;
    }
    IParameter* findParameter(const CString& name) override
    {
        // Compares the names in order; with two equal names the first one added is found.
        for (auto& field : fields)
            if (field->getName() == name)
                return field.get();
        return nullptr;
    }
    IUnknown* getObject(const CString&) override { return nullptr; }
    // Fields are reached by name or index alone: there are no tags and no nested objects.
    IParameter* getParameterByTag(int32) override { return nullptr; }

private:
    std::vector<SharedPtr<TextParam>> fields;
};

} // namespace

// The framework's own theme in the desktop back end: its store preset dialog, typed into and
// confirmed as a user would.
TEST(GtkFrameworkFormTest, TheStorePresetDialogTakesTheTypedNameInAGtkDialog)
{
    SystemUrl folder;
    // The URL's path is given without its leading slash, so "/a/b" becomes "a/b". This relies on
    // the macro being an absolute path.
    const std::string path = std::string(ZYK_FRAMEWORK_THEME_DIR).substr(1);
    folder.protocol = "file";
    folder.path = path.c_str();
    folder.type = SystemUrl::kFolder;
    SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder);
    ASSERT_TRUE(source);
    std::string error;
    SharedPtr<Theme> theme = Theme::load(source.get(), "en", error);
    ASSERT_TRUE(theme) << error;
    void* object = nullptr;
    ASSERT_EQ(GetPlugInManager().createInstance(kDialogBuilderClassID, IDialogRunner::iid, &object),
              kResultOk);
    auto builder = SharedPtr<IDialogRunner>::adopt(static_cast<IDialogRunner*>(object));
    builder->setTheme(static_cast<ITheme*>(theme.get()));
    auto fields = makeShared<FieldController>();
    // The parameter is kept to be read after the dialog. It starts as "Preset", so a dialog that
    // took no typing would be noticed.
    TextParam* name = fields->add("Name", "Preset");
    fields->add("Description", "");
    fields->add("Subfolder", "Leads");
    flushEvents();

    DialogResponder responder(
        GTK_TYPE_DIALOG, GTK_RESPONSE_OK,
        [&](GtkDialog* dialog)
        {
            GtkWidget* area = DialogResponder::findDescendant(GTK_WIDGET(dialog), [](GtkWidget* widget)
                                                              { return GTK_IS_DRAWING_AREA(widget); });
            GtkHostWindow* host = area ? GtkHostWindow::fromWidget(area) : nullptr;
            if (!host || !host->getContent())
                return false;
            // The name field: a click, a cleared text, "Lead" and Return.
            host->dispatchMouseDown({250, 24});
            host->dispatchMouseUp({250, 24});
            // Sends one key to the host: a key code for the special keys, or a character with
            // kKeyNone for typed text.
            auto press = [&](int32 key, uint32 character)
            {
                KeyEvent event;
                event.key = key;
                event.character = character;
                host->dispatchKey(event);
            };
            // A single Backspace has to empty the whole field. If the click had not selected all
            // of "Preset", some of it would remain and the final comparison with "Lead" would
            // fail.
            press(KeyEvent::kKeyBackspace, 0);
            for (char c : std::string("Lead"))
                press(KeyEvent::kKeyNone, uint32(c));
            // Return is handled by the field and puts the text into the parameter. The dialog
            // itself is confirmed separately, by the responder's OK.
            press(KeyEvent::kKeyReturn, 0);
            // Lets the field repaint, so the screenshot shows the new name.
            flushEvents();
            EXPECT_TRUE(DialogResponder::screenshot(dialog, screenshotPath("store-preset-dialog.png")));
            return true;
        });
    EXPECT_EQ(builder->runDialog(u"StorePresetDialog", static_cast<IController*>(fields.get()),
                                 u"Store Preset", 66, 0x30000),
              IDialogRunner::kResultConfirmed);
    EXPECT_TRUE(responder.hasAnswered());
    EXPECT_EQ(responder.getTitle(), "Store Preset");
    // The typed name is read from the controller's parameter, which is where a program gets it
    // once the dialog has closed.
    EXPECT_EQ(name->utf8(), "Lead");
}
