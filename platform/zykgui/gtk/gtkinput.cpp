/*
 * Translates between GDK's key values and state bits and the core's key events and combination
 * texts. Both directions search the same constant tables in row order, so the order of rows is
 * part of the behaviour. keyText names the key first, then puts modifier words in front;
 * acceleratorFromKeyText strips those words from the left and resolves what remains. The functions
 * keep no state between calls. Reading a written text can give a sibling key: GDK_KEY_ISO_Left_Tab
 * with Shift is written "Shift+Tab" and read back as GDK_KEY_Tab with Shift.
 */
#include "platform/zykgui/gtk/gtkinput.h"
#include "platform/base/gccstringwarnings.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace Zyk::GtkInput
{

namespace
{

struct NamedKey
{
    guint keyval;
    const char* name;
    int32 coreKey; // KeyEvent::Key, kKeyNone for keys the core does not name
};

// The first name of a key is the one written; later rows are other spellings read.
constexpr NamedKey kNamedKeys[] = {
    {GDK_KEY_Return, "Return", KeyEvent::kKeyReturn},
    {GDK_KEY_KP_Enter, "Enter", KeyEvent::kKeyReturn},
    {GDK_KEY_Escape, "Escape", KeyEvent::kKeyEscape},
    {GDK_KEY_BackSpace, "Backspace", KeyEvent::kKeyBackspace},
    {GDK_KEY_Tab, "Tab", KeyEvent::kKeyTab},
    {GDK_KEY_ISO_Left_Tab, "Tab", KeyEvent::kKeyTab}, // Shift+Tab on most layouts
    {GDK_KEY_Up, "Up", KeyEvent::kKeyArrowUp},
    {GDK_KEY_Down, "Down", KeyEvent::kKeyArrowDown},
    {GDK_KEY_Left, "Left", KeyEvent::kKeyArrowLeft},
    {GDK_KEY_Right, "Right", KeyEvent::kKeyArrowRight},
    {GDK_KEY_Delete, "Delete", KeyEvent::kKeyDelete},
    {GDK_KEY_space, "Space", KeyEvent::kKeyNone},
    {GDK_KEY_Home, "Home", KeyEvent::kKeyHome},
    {GDK_KEY_End, "End", KeyEvent::kKeyEnd},
    {GDK_KEY_Page_Up, "PageUp", KeyEvent::kKeyNone},
    {GDK_KEY_Page_Down, "PageDown", KeyEvent::kKeyNone},
    {GDK_KEY_Escape, "Esc", KeyEvent::kKeyEscape},
    {GDK_KEY_Delete, "Del", KeyEvent::kKeyDelete},
};

// Bounds both directions, keyName and functionKey, which also rely on GDK numbering F1 to F24
// consecutively.
constexpr int kFunctionKeys = 24;

// The first matching row wins, so Escape is written "Escape" although "Esc" has a row with the
// same key value.
const NamedKey* findKey(guint keyval)
{
    for (const NamedKey& key : kNamedKeys)
        if (key.keyval == keyval)
            return &key;
    return nullptr;
}

// Case is ignored for ASCII letters. The lengths must match as well, because the comparison stops
// after name.size() bytes and "Del" would otherwise match the "Delete" row.
const NamedKey* findKey(std::string_view name)
{
    for (const NamedKey& key : kNamedKeys)
        if (name.size() == std::strlen(key.name) &&
            g_ascii_strncasecmp(name.data(), key.name, name.size()) == 0)
            return &key;
    return nullptr;
}

// "F1" .. "F24"; 0 for anything else.
guint functionKey(std::string_view name)
{
    // A lone "F" is too short to pass, which leaves it to be read as the letter key.
    if (name.size() < 2 || name.size() > 3 || (name[0] != 'F' && name[0] != 'f'))
        return 0;
    int number = 0;
    for (char c : name.substr(1))
    {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    // "F12" gives number 12 and so GDK_KEY_F1 + 11; "F0" and "F25" fall outside the range and give
    // 0.
    return number >= 1 && number <= kFunctionKeys ? guint(GDK_KEY_F1 + number - 1) : 0;
}

struct ModifierWord
{
    const char* word;
    guint mask;
};

// keyText writes from the leading rows only, so a synonym moved up among them would put the same
// modifier into the text twice.
constexpr ModifierWord kModifierWords[] = {
    {"Command", GDK_CONTROL_MASK}, {"Option", GDK_MOD1_MASK},     {"Shift", GDK_SHIFT_MASK},
    {"Ctrl", GDK_CONTROL_MASK},    {"Control", GDK_CONTROL_MASK}, {"Alt", GDK_MOD1_MASK},
};
// The words written, in this order; the rest are read only.
constexpr int kWrittenModifierWords = 3;

ZYK_BEGIN_GCC12_STRING_BUILDING
std::string keyName(guint keyval)
{
    if (const NamedKey* named = findKey(keyval))
        return named->name;
    if (keyval >= GDK_KEY_F1 && keyval < GDK_KEY_F1 + kFunctionKeys)
        return "F" + std::to_string(keyval - GDK_KEY_F1 + 1);
    // Upper case makes the name independent of Shift and Caps Lock: "t" and "T" are both written
    // "T".
    const gunichar character = gdk_keyval_to_unicode(gdk_keyval_to_upper(keyval));
    if (character == 0 || g_unichar_iscntrl(character))
        return {};
    // g_unichar_to_utf8 writes at most six bytes and no terminator; the zeroed buffer supplies it.
    char utf8[8] = {};
    g_unichar_to_utf8(character, utf8);
    return utf8;
}
ZYK_END_GCC12_STRING_BUILDING

} // namespace

// Other state bits, such as Caps Lock and the mouse buttons, are dropped.
int32 modifiersFromState(guint state)
{
    int32 modifiers = 0;
    if (state & GDK_SHIFT_MASK)
        modifiers |= kShiftKey;
    if (state & GDK_CONTROL_MASK)
        modifiers |= kCommandKey;
    if (state & GDK_MOD1_MASK)
        modifiers |= kOptionKey;
    return modifiers;
}

KeyEvent keyEventFrom(const GdkEventKey& event)
{
    KeyEvent key;
    key.type = event.type == GDK_KEY_RELEASE ? KeyEvent::kKeyUp : KeyEvent::kKeyDown;
    key.modifiers = modifiersFromState(event.state);
    const NamedKey* named = findKey(event.keyval);
    // Rows with kKeyNone take the character path: Space arrives as the character ' ', while Page
    // Up has no character and arrives with 0.
    if (named && named->coreKey != KeyEvent::kKeyNone)
        key.key = named->coreKey;
    else
        key.character = gdk_keyval_to_unicode(event.keyval);
    return key;
}

std::string keyText(guint keyval, guint state)
{
    std::string name = keyName(keyval);
    if (name.empty())
        return {};
    const gunichar character = gdk_keyval_to_unicode(keyval);
    // Named keys keep Shift even when they have a character, so Shift+Space stays distinct from
    // Space.
    if (character != 0 && !g_unichar_isalpha(character) && !findKey(keyval))
        state &= ~guint(GDK_SHIFT_MASK);
    std::string text;
    for (int i = 0; i < kWrittenModifierWords; ++i)
        if (state & kModifierWords[i].mask)
            text += std::string(kModifierWords[i].word) + "+";
    return text + name;
}

// keyval and modifiers are written only on success; after false they hold what the caller put
// there.
bool acceleratorFromKeyText(const char* text, guint& keyval, GdkModifierType& modifiers)
{
    if (!text)
        return false;
    std::string_view rest(text);
    guint mask = 0;
    while (rest.size() > 1)
    {
        // Searching from index 1 lets "+" itself be the key: "Command++" splits at index 7 into
        // "Command" and "+", and the one-character rest ends the loop. "Command+" leaves an empty
        // rest, which names no key.
        const size_t plus = rest.find('+', 1);
        if (plus == std::string_view::npos)
            break;
        const std::string_view word = rest.substr(0, plus);
        auto found =
            std::find_if(std::begin(kModifierWords), std::end(kModifierWords),
                         [&](const ModifierWord& modifier)
                         {
                             return word.size() == std::strlen(modifier.word) &&
                                    g_ascii_strncasecmp(word.data(), modifier.word, word.size()) == 0;
                         });
        if (found == std::end(kModifierWords))
            return false;
        mask |= found->mask;
        rest.remove_prefix(plus + 1);
    }
    guint key = 0;
    // Names go first, then function keys, then single characters, counted in code points so that a
    // letter of several UTF-8 bytes is accepted. The letter is lowered, so "Command+T" gives
    // GDK_KEY_t with GDK_CONTROL_MASK; Shift comes only from its own word.
    if (const NamedKey* named = findKey(rest))
        key = named->keyval;
    else if (guint function = functionKey(rest))
        key = function;
    else if (!rest.empty() && g_utf8_strlen(rest.data(), gssize(rest.size())) == 1)
        key = gdk_keyval_to_lower(gdk_unicode_to_keyval(g_utf8_get_char(rest.data())));
    if (key == 0 || key == (GDK_KEY_VoidSymbol))
        return false;
    keyval = key;
    modifiers = GdkModifierType(mask);
    return true;
}

} // namespace Zyk::GtkInput
