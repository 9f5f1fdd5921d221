// GDK's keys and modifiers as the core and the command files name them.
#include "platform/zykgui/gtk/gtkinput.h"
#include "platform/zykgui/gtk/tests/gtktestsupport.h"

using namespace GtkTest;

// Tables and single values check three conversions of GtkInput without opening a window: a GDK key
// press to combination text, such text to a GDK accelerator, and a GDK key event to the core's
// KeyEvent. Writing and reading text are not exact inverses. Control is written as "Command", yet
// "Ctrl" reads as Control as well, and Control+Shift+plus is written "Command++", which reads back
// without Shift.
TEST(GtkInput, AKeyPressIsWrittenAsTheCommandFileWritesItsCombination)
{
    struct Case
    {
        guint keyval;
        guint state;
        const char* text;
    };
    const Case cases[] = {
        {GDK_KEY_t, GDK_CONTROL_MASK, "Command+T"},
        {GDK_KEY_T, GDK_CONTROL_MASK | GDK_SHIFT_MASK, "Command+Shift+T"},
        {GDK_KEY_plus, GDK_CONTROL_MASK | GDK_SHIFT_MASK, "Command++"}, // Shift only chose "+"
        {GDK_KEY_s, GDK_MOD1_MASK | GDK_CONTROL_MASK, "Command+Option+S"},
        {GDK_KEY_F2, 0, "F2"},
        {GDK_KEY_Return, GDK_SHIFT_MASK, "Shift+Return"},
        {GDK_KEY_Page_Up, 0, "PageUp"},
        {GDK_KEY_Shift_L, GDK_SHIFT_MASK, ""}, // a lone modifier
        {GDK_KEY_a, GDK_MOD2_MASK, "A"},       // Num Lock and the like are not words
    };
    for (const Case& c : cases)
        EXPECT_EQ(GtkInput::keyText(c.keyval, c.state), c.text) << c.text;
}

TEST(GtkInput, ACombinationTextGivesTheAcceleratorAMenuItemShows)
{
    struct Case
    {
        const char* text;
        bool known;
        guint keyval;
        guint modifiers;
    };
    // Case does not matter: "command+shift+t" gives the lower-case GDK_KEY_t, with Shift only in
    // the mask. The last plus of "Command++" is the key, while "Command+" names no key and is
    // refused. One unknown word refuses the whole text.
    const Case cases[] = {
        {"Command+T", true, GDK_KEY_t, GDK_CONTROL_MASK},
        {"command+shift+t", true, GDK_KEY_t, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
        {"Option+F5", true, GDK_KEY_F5, GDK_MOD1_MASK},
        {"Ctrl+Alt+Delete", true, GDK_KEY_Delete, GDK_CONTROL_MASK | GDK_MOD1_MASK},
        {"Command++", true, GDK_KEY_plus, GDK_CONTROL_MASK},
        {"Hyper+T", false, 0, 0},
        {"Command+F99", false, 0, 0},
        {"Command+", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        guint keyval = 0;
        GdkModifierType modifiers{};
        ASSERT_EQ(GtkInput::acceleratorFromKeyText(c.text, keyval, modifiers), c.known) << c.text;
        // For a refused text only the result counts; the zeros in those rows are not compared.
        if (c.known)
        {
            EXPECT_EQ(keyval, c.keyval) << c.text;
            EXPECT_EQ(guint(modifiers), c.modifiers) << c.text;
        }
    }
}

TEST(GtkInput, KeysTheCoreNamesComeAsKeysAndOthersAsCharacters)
{
    GdkEventKey event{};
    event.type = GDK_KEY_PRESS;
    event.keyval = GDK_KEY_Escape;
    event.state = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK;
    KeyEvent key = GtkInput::keyEventFrom(event);
    EXPECT_EQ(key.key, KeyEvent::kKeyEscape);
    EXPECT_EQ(key.modifiers, kShiftKey | kCommandKey | kOptionKey);
    event.type = GDK_KEY_RELEASE;
    event.keyval = GDK_KEY_adiaeresis;
    // The event is reused, so the modifiers of the Escape press have to be cleared here.
    event.state = 0;
    key = GtkInput::keyEventFrom(event);
    EXPECT_EQ(key.type, KeyEvent::kKeyUp);
    EXPECT_EQ(key.key, KeyEvent::kKeyNone);
    // 0xE4 is the Unicode code point of "ä"; a key without a name in the core is told by its
    // character alone.
    EXPECT_EQ(key.character, 0xE4u);
    EXPECT_EQ(key.modifiers, 0);
}
