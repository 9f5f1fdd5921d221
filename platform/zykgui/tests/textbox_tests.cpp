// A text box edited from the keyboard as in any text field (selection, caret moves, word moves,
// cut, copy and paste of text), and the window's key dispatch: the focused view has the first go
// at a key, and only a key no view takes runs the command the command table binds to it.
#include "guitestsupport.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/views/clipboard.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/ieditcontrolhost.h"
#include "platform/zykgui/views/parameterbase.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Zyk;
using namespace GuiTest;

namespace
{

// A name: a text parameter.
class NameParam final : public ParameterBase
{
public:
    // Holds the name as UTF-8 and converts to and from String in its accessors.
    explicit NameParam(const char* initial) : ParameterBase("name"), text(initial) {}

    int32 getType() const override { return kString; }
    void getValue(Variant& result) const override { result = Variant::held(String::fromUTF8(text.c_str())); }
    // The update flag is ignored and no observer is told, so a change made here can be seen only
    // by reading text.
    void setValue(const Variant& value, bool) override { text = value.asString().toUtf8(); }
    // A text has no range to be kept within, so the value passes through as it is.
    void boundValue(Variant& result, const Variant& value) const override { result = value; }
    void getString(String& result) const override { result = String::fromUTF8(text.c_str()); }
    void fromString(const String& value, bool update) override { setValue(Variant::held(value), update); }
    IFormatter* getFormatter() const override { return nullptr; }

    // Open to the tests, which set a starting name directly and read the result after Return.
    std::string text;
};

// The controller the form is built against. It serves one parameter, found by index 0, by its name
// or by tag 1, and also listens for the edit events of the control bound to it.
class NameController final : public RefCounted<IController, IParamObserver, IEditControlHost>
{
public:
    SharedPtr<NameParam> name = SharedPtr<NameParam>::adopt(new NameParam("Kick Drum"));
    // The edit events heard: kind and control name.
    std::vector<std::pair<int32, std::string>> editEvents;

    // The tag given here must match the one getParameterByTag answers to.
    NameController() { name->connect(this, 1); }
    int32 countParameters() override { return 1; }
    IParameter* getParameterAt(int32 index) override { return index == 0 ? name.get() : nullptr; }
    IParameter* findParameter(const CString& paramName) override
    {
        return paramName == name->getName() ? name.get() : nullptr;
    }
    IUnknown* getObject(const CString&) override { return nullptr; }
    IParameter* getParameterByTag(int32 tag) override { return tag == 1 ? name.get() : nullptr; }
    bool paramChanged(IParameter*) override { return true; }
    void paramEdit(IParameter*, bool) override {}
    bool onEditControlEvent(const EditControlEvent& event, const CString& controlName) override
    {
        // A control name may come with a null str(), which std::string cannot be built from, so it
        // is stored as empty.
        editEvents.emplace_back(event.kind, controlName.str() ? controlName.str() : "");
        // The event is recorded but reported as not handled.
        return false;
    }
};

// Records the commands the table gives it.
class CommandRecorder final : public RefCounted<ICommandHandler>
{
public:
    std::vector<std::string> commands;

    // Limits the recorder to the category that loadBindings writes, so commands of other
    // categories are left to other handlers.
    bool checkCommandCategory(const CommandMsg& message) override { return message.category == "Edit"; }
    bool interpretCommand(const CommandMsg& message) override
    {
        // The table may first ask whether a command is possible. Counting those questions would
        // put entries in the list for commands that never ran.
        if (!message.checkOnly())
            commands.push_back(std::string(message.category.str()) + "/" + message.name.str());
        return true;
    }
};

// A press of a named key such as Home or Return. The character stays 0, so the event cannot be
// taken for typing.
KeyEvent keyDown(int32 key, int32 modifiers = 0)
{
    return {KeyEvent::kKeyDown, key, 0, modifiers};
}

// A press that carries a character and no named key. The cast through uint8 keeps a negative char
// from being sign-extended: the byte 0xE9 becomes 0xE9 and not 0xFFFFFFE9.
KeyEvent characterDown(char character, int32 modifiers = 0)
{
    return {KeyEvent::kKeyDown, KeyEvent::kKeyNone, uint32(uint8(character)), modifiers};
}

// Builds the "Test/Name" form from a theme written to disk, puts it into a headless window of the
// same size and registers a recorder for commands. The tests send keys to the window, not to the
// box, so the whole dispatch is covered. The command table and the clipboard outlive a test, which
// is why the destructor has to put them back.
class TextBoxTest : public ::testing::Test
{
protected:
    // Uses expectations throughout, because the ASSERT macros return from the function and so
    // cannot be used in a constructor.
    TextBoxTest()
    {
        writeTestTheme(folder);
        SharedPtr<ThemeSource> source = ThemeSource::openFolder(folder.getUrl());
        std::string error;
        theme = Theme::load(source.get(), "en", error);
        EXPECT_TRUE(theme) << error;
        // createView returns a reference that passes to "made", which keeps the view alive beside
        // the window.
        made = SharedPtr<IView>::adopt(
            theme->createView("Test/Name", static_cast<IController*>(controller.get())));
        View* view = View::fromIView(made.get());
        window = SharedPtr<HeadlessWindow>::adopt(new HeadlessWindow(view->getWidth(), view->getHeight()));
        window->setContent(view);
        box = view->findChild("name");
        EXPECT_NE(box, nullptr);
        GetCommandTable().addHandler(recorder.get());
    }
    // Undoes what the constructor and the tests changed in the shared command table and clipboard,
    // so the next test starts without a handler, keys or text from this one.
    ~TextBoxTest() override
    {
        GetCommandTable().removeHandler(recorder.get());
        // The keys leave the commands again.
        loadBindings("", "", "");
        GetClipboard().clear();
        // Takes the view out of the window while the view, its controller and the theme all still
        // exist; the members are destroyed only after this body.
        window->setContent(nullptr);
    }

    // Command+C and Command+V bound to "Edit", as the program binds them; Command+K too.
    static void bindEditKeys() { loadBindings("Command+C", "Command+V", "Command+K"); }

    // Writes a command file with three "Edit" commands and loads it in replace mode. An empty
    // string leaves its command without a key, so calling this with three empty strings removes
    // the bindings made before.
    static void loadBindings(const char* copy, const char* paste, const char* other)
    {
        // A file of this run's own: test programs of other builds may run at the same time.
        const std::string path = testing::TempDir() + "textbox-commands-" + std::to_string(getpid()) + ".xml";
        {
            // The inner block ends before the file is opened for reading. Closing the stream there
            // flushes it; otherwise the loader could see a partial file.
            std::ofstream file(path);
            file << "<Commands>";
            // The first entry spells out the pair type, and the two braced ones after it are built
            // as the same type.
            for (const auto& [name, key] : {std::pair{"Copy", copy}, {"Paste", paste}, {"Other", other}})
            {
                file << "<Command category=\"Edit\" name=\"" << name << "\">";
                // Tests the first character: an empty key name writes no Key element at all.
                if (*key)
                    file << "<Key name=\"" << key << "\"/>";
                file << "</Command>";
            }
            file << "</Commands>";
        }
        SystemUrl url;
        url.protocol = "file";
        url.path = path.c_str() + 1; // a URL's path has no leading "/"
        auto stream = SharedPtr<IStream>::adopt(GetFileSystem().openStream(url, IFileSystem::kOpenRead));
        ASSERT_TRUE(stream);
        // Replacing is what lets a later call take keys away. If keys were merged, those of one
        // test would still be bound in the next.
        EXPECT_EQ(GetCommandTable().loadCommands(stream.get(), ICommandTable::kReplaceKeys), kResultOk);
        // Lets go of the file before it is deleted.
        stream.reset();
        std::remove(path.c_str());
    }

    // Focuses by a click at a point inside the box, which also leaves the whole text selected, the
    // starting point the tests count on.
    void focusBox() { window->click({80, 8}); }

    // Being the first member it is destroyed last, after the theme, the view and the window that
    // were made from its files.
    ThemeFolder folder{"textbox.theme"};
    SharedPtr<Theme> theme;
    SharedPtr<NameController> controller = SharedPtr<NameController>::adopt(new NameController);
    SharedPtr<IView> made;
    SharedPtr<HeadlessWindow> window;
    // Not owned: it points into the view tree that "made" and the window keep alive.
    View* box = nullptr;
    SharedPtr<CommandRecorder> recorder = SharedPtr<CommandRecorder>::adopt(new CommandRecorder);
};

} // namespace

// Each case starts from the name "Kick Drum" as the box takes the focus (all of it selected),
// presses its keys and then Return: the name the parameter is left with.
TEST_F(TextBoxTest, EditingKeysWorkOnTheSelectionAndTheCaret)
{
    struct Case
    {
        const char* what;
        std::vector<KeyEvent> keys;
        const char* expected;
    };
    const KeyEvent left = keyDown(KeyEvent::kKeyArrowLeft), right = keyDown(KeyEvent::kKeyArrowRight);
    const KeyEvent shiftRight = keyDown(KeyEvent::kKeyArrowRight, kShiftKey);
    // The word moves fix where a word ends: Command+Right from the start stops behind "Kick", so
    // "s" gives "Kicks Drum", and Command+Left from the end stops before "Drum". In the Backspace
    // case End and two Lefts put the caret between "Kick Dr" and "um", and the "r" goes. In the
    // cut case five Shift+Rights take "Kick " with its space, which leaves "Drum"; a space and the
    // paste then give "Drum Kick ", with the space at the end.
    const Case cases[] = {
        {"a typed character replaces the whole name", {characterDown('x')}, "x"},
        {"Command+A selects all again after a move",
         {keyDown(KeyEvent::kKeyEnd), characterDown('a', kCommandKey), characterDown('y')},
         "y"},
        {"End, then typing appends",
         {keyDown(KeyEvent::kKeyEnd), characterDown(' '), characterDown('2')},
         "Kick Drum 2"},
        {"Home, then typing prepends",
         {keyDown(KeyEvent::kKeyHome), characterDown('A'), characterDown(' ')},
         "A Kick Drum"},
        {"Right ends the selection at its end", {right, characterDown('!')}, "Kick Drum!"},
        {"Left ends the selection at its start", {left, characterDown('!')}, "!Kick Drum"},
        {"Backspace removes the character before the caret",
         {keyDown(KeyEvent::kKeyEnd), left, left, keyDown(KeyEvent::kKeyBackspace)},
         "Kick Dum"},
        {"Delete removes the character after the caret",
         {keyDown(KeyEvent::kKeyHome), keyDown(KeyEvent::kKeyDelete)},
         "ick Drum"},
        {"Backspace on the whole selection empties the box", {keyDown(KeyEvent::kKeyBackspace)}, ""},
        {"Command+Right moves by a word",
         {keyDown(KeyEvent::kKeyHome), keyDown(KeyEvent::kKeyArrowRight, kCommandKey), characterDown('s')},
         "Kicks Drum"},
        {"Command+Left moves back by a word",
         {keyDown(KeyEvent::kKeyEnd), keyDown(KeyEvent::kKeyArrowLeft, kCommandKey), characterDown('B'),
          characterDown('_')},
         "Kick B_Drum"},
        {"Shift extends the selection",
         {keyDown(KeyEvent::kKeyHome), shiftRight, shiftRight, shiftRight, shiftRight, characterDown('S'),
          characterDown('n'), characterDown('a'), characterDown('r'), characterDown('e')},
         "Snare Drum"},
        {"Shift+End selects to the end",
         {keyDown(KeyEvent::kKeyHome), keyDown(KeyEvent::kKeyArrowRight, kCommandKey),
          keyDown(KeyEvent::kKeyEnd, kShiftKey), keyDown(KeyEvent::kKeyDelete)},
         "Kick"},
        {"Command+X cuts, Command+V pastes",
         {keyDown(KeyEvent::kKeyHome), shiftRight, shiftRight, shiftRight, shiftRight, shiftRight,
          characterDown('x', kCommandKey), keyDown(KeyEvent::kKeyEnd), characterDown(' '),
          characterDown('v', kCommandKey)},
         "Drum Kick "},
        {"Command+C copies the selection only",
         {keyDown(KeyEvent::kKeyHome), shiftRight, shiftRight, shiftRight, shiftRight,
          characterDown('c', kCommandKey), keyDown(KeyEvent::kKeyEnd), characterDown('v', kCommandKey)},
         "Kick DrumKick"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set directly and before the click, so the box picks the name up as it takes the focus.
        controller->name->text = "Kick Drum";
        // Drops the focus the previous case left behind. The click then gives it anew, and with it
        // the selection of the whole name that the cases start from.
        window->setFocusView(nullptr);
        focusBox();
        ASSERT_EQ(window->getFocusView(), box);
        // Every key of a case has to be taken, even one that only moves the caret.
        for (const KeyEvent& key : c.keys)
            EXPECT_TRUE(window->dispatchKey(key));
        // Return is what writes the typed text to the parameter; until then the name there is the
        // old one.
        EXPECT_TRUE(window->dispatchKey(keyDown(KeyEvent::kKeyReturn)));
        EXPECT_EQ(controller->name->text, c.expected);
    }
    EXPECT_TRUE(recorder->commands.empty());
}

// Command+A selects the whole name, as the box shows: the selection drawn behind the text.
TEST_F(TextBoxTest, CommandASelectsAllOfTheNameAndShowsIt)
{
    focusBox();
    // The focus has selected everything, so End clears the selection first. Without it the pixels
    // kept for comparison would already show the highlight.
    window->dispatchKey(keyDown(KeyEvent::kKeyEnd));
    window->render();
    std::vector<uint32> unselected;
    // Keeps one row of 80 pixels, x 40 to 119 at y 8, across the box's text.
    for (int32 x = 40; x < 120; ++x)
        unselected.push_back(window->getBitmap().getPixel(x, 8));

    EXPECT_TRUE(window->dispatchKey(characterDown('a', kCommandKey)));
    window->render();
    int32 differing = 0;
    // Counts the pixels that changed; x - 40 maps the column back to its place in the kept row.
    for (int32 x = 40; x < 120; ++x)
        differing += window->getBitmap().getPixel(x, 8) != unselected[size_t(x - 40)] ? 1 : 0;
    // More than half of the 80 pixels must differ. A caret that moved or vanished could not change
    // that many, but a filled background does.
    EXPECT_GT(differing, 40);
    // Not typed as an "a"; what is typed now replaces the whole name.
    window->dispatchKey(characterDown('H'));
    window->dispatchKey(characterDown('i'));
    window->dispatchKey(keyDown(KeyEvent::kKeyReturn));
    EXPECT_EQ(controller->name->text, "Hi");
}

// Caret moves and deletions step over whole characters of other scripts.
TEST_F(TextBoxTest, MovesAndDeletionsKeepWholeCharacters)
{
    // Five characters in seven bytes of UTF-8, as "ü" and "ß" take two each. From the end, Left
    // goes before "e" and Backspace leaves "Grüe"; Left then goes before "ü" and Delete leaves
    // "Gre". Stepping by bytes would cut a character in half.
    controller->name->text = "Grüße";
    focusBox();
    window->dispatchKey(keyDown(KeyEvent::kKeyEnd));
    window->dispatchKey(keyDown(KeyEvent::kKeyArrowLeft));
    window->dispatchKey(keyDown(KeyEvent::kKeyBackspace)); // the "ß"
    window->dispatchKey(keyDown(KeyEvent::kKeyArrowLeft));
    window->dispatchKey(keyDown(KeyEvent::kKeyDelete)); // the "ü"
    window->dispatchKey(keyDown(KeyEvent::kKeyReturn));
    EXPECT_EQ(controller->name->text, "Gre");
}

// A focused text box keeps Command+C and Command+V for its text; a command key it does not use,
// and every key while no view has the focus, runs the command bound to it. Key releases run
// nothing.
TEST_F(TextBoxTest, OnlyAKeyNoViewTakesRunsItsCommand)
{
    bindEditKeys();
    focusBox();
    // The box has just taken the focus with everything selected, so the copy takes the whole name.
    EXPECT_TRUE(window->dispatchKey(characterDown('c', kCommandKey)));
    String copied;
    ASSERT_TRUE(GetClipboard().getText(copied));
    EXPECT_EQ(copied.toUtf8(), "Kick Drum");
    // Pastes the name over its own selection, so the text comes out the same. The recorder is
    // still empty although both keys are bound to commands by now.
    EXPECT_TRUE(window->dispatchKey(characterDown('v', kCommandKey)));
    EXPECT_TRUE(recorder->commands.empty());

    // The box has no use for Command+K, so the key goes on to the command table. The result is
    // true here as well, because the command took it.
    EXPECT_TRUE(window->dispatchKey(characterDown('k', kCommandKey)));
    EXPECT_EQ(recorder->commands, std::vector<std::string>{"Edit/Other"});
    // "k" typed: no command.
    EXPECT_TRUE(window->dispatchKey(characterDown('k')));
    EXPECT_EQ(recorder->commands.size(), 1u);

    window->click({80, 28}); // the label takes no focus
    // With no focused view the same keys now reach the table. The "k" typed above was never
    // confirmed with Return, and the parameter still holds the old name at the end.
    window->setFocusView(nullptr);
    EXPECT_TRUE(window->dispatchKey(characterDown('c', kCommandKey)));
    // The added Shift makes this "Command+Shift+V", which is a different key from the bound
    // "Command+V".
    EXPECT_FALSE(window->dispatchKey(characterDown('V', kCommandKey | kShiftKey))); // bound to nothing
    // The release of a bound key is refused, so one press and release runs the command once.
    EXPECT_FALSE(window->dispatchKey({KeyEvent::kKeyUp, KeyEvent::kKeyNone, 'v', kCommandKey}));
    EXPECT_TRUE(window->dispatchKey(characterDown('v', kCommandKey)));
    EXPECT_EQ(recorder->commands, (std::vector<std::string>{"Edit/Other", "Edit/Copy", "Edit/Paste"}));
    // The box's text stayed as it was.
    EXPECT_EQ(controller->name->text, "Kick Drum");
}

// The spelling has to match the key names in a command file, since a binding is found by comparing
// the two. A mismatch would leave the command silent, with no error.
TEST(KeyText, AKeyIsSpelledAsTheCommandTableReadsIt)
{
    struct Case
    {
        KeyEvent key;
        const char* expected;
    };
    // A plain letter is written in upper case whether or not Shift is held, and Shift is named
    // beside it. For a sign such as "+" Shift is left out, because it was already used to make the
    // sign. The "ü" keeps its lower case. The last two have no text: one event carries neither key
    // nor character, and 0xD800 is half of a surrogate pair and no character by itself.
    const Case cases[] = {
        {characterDown('c', kCommandKey), "Command+C"},
        {characterDown('C', kCommandKey | kShiftKey), "Command+Shift+C"},
        {characterDown('t', kCommandKey | kOptionKey), "Command+Option+T"},
        {characterDown('+', kCommandKey | kShiftKey), "Command++"}, // Shift made the "+"
        {characterDown(' '), "Space"},
        {keyDown(KeyEvent::kKeyTab, kShiftKey), "Shift+Tab"},
        {keyDown(KeyEvent::kKeyReturn), "Return"},
        {keyDown(KeyEvent::kKeyHome, kCommandKey), "Command+Home"},
        {keyDown(KeyEvent::kKeyDelete), "Delete"},
        {{KeyEvent::kKeyDown, KeyEvent::kKeyNone, 0x00FC, 0}, "\u00FC"},
        {{KeyEvent::kKeyDown, KeyEvent::kKeyNone, 0, kCommandKey}, ""},
        {{KeyEvent::kKeyDown, KeyEvent::kKeyNone, 0xD800, 0}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Window::keyTextOf(c.key), c.expected) << c.expected;
}

// Escape restores the old name and Return stores the new one, and each sends the controller one
// event with the control's name.
TEST_F(TextBoxTest, ReturnAndEscapeAreReportedToTheParametersControllerAndEscapeDropsTheTyping)
{
    focusBox();
    window->dispatchKey(characterDown('x'));
    EXPECT_TRUE(window->dispatchKey(keyDown(KeyEvent::kKeyEscape)));
    EXPECT_EQ(controller->name->text, "Kick Drum") << "what was typed is dropped";
    // The box still has the focus after Escape, and the "y" replaces the whole name instead of
    // being added to it, so Return stores just "y".
    window->dispatchKey(characterDown('y'));
    window->dispatchKey(keyDown(KeyEvent::kKeyReturn));
    EXPECT_EQ(controller->name->text, "y");
    // Exactly two events: typing sends none, and the cancel comes before the done.
    EXPECT_EQ(controller->editEvents,
              (std::vector<std::pair<int32, std::string>>{{EditControlEvent::kEditCanceled, "name"},
                                                          {EditControlEvent::kEditDone, "name"}}));
}
