// GDK's input as the GUI core sees it: modifier bits ("Command" is Ctrl on Linux, "Option" is
// Alt), key events, and key combinations written as command files write them ("Command+T"),
// both ways: from a key press to its text for the command table's lookup, and from a text to
// the accelerator a menu item shows.
#pragma once

#include "platform/zykgui/views/view.h"

#include <gdk/gdk.h>

#include <string>

namespace Zyk::GtkInput
{

// The core's modifier bits (KeyState) of a GDK modifier state.
int32 modifiersFromState(guint state);

// A key press or release for the focused view: the keys the core names, else the character.
KeyEvent keyEventFrom(const GdkEventKey& event);

// The combination of a key press ("Command+Shift+T", "F2", "Command++"); empty for a lone
// modifier key or a key without a name. Shift is left out for a character that is not a
// letter, since it only chose that character ("+" on most layouts).
std::string keyText(guint keyval, guint state);

// The accelerator of a combination text; false for a text that names no key.
bool acceleratorFromKeyText(const char* text, guint& keyval, GdkModifierType& modifiers);

} // namespace Zyk::GtkInput
