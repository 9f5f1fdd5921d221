// Keys as the user presses them in a headless window: a key (KeyEvent::Key) with modifiers
// (KeyState bits), and the characters of an ASCII text one key each.
#pragma once

#include "platform/zykgui/windows/window.h"

namespace Vantorin::Quillon::Test
{

inline void pressKey(Zyk::Window& window, Zyk::int32 key, Zyk::int32 modifiers = 0)
{
    window.dispatchKey({Zyk::KeyEvent::kKeyDown, key, 0, modifiers});
    window.dispatchKey({Zyk::KeyEvent::kKeyUp, key, 0, modifiers});
}

inline void typeText(Zyk::Window& window, const char* text, Zyk::int32 modifiers = 0)
{
    for (const char* c = text; *c; ++c)
    {
        const Zyk::uint32 character = Zyk::uint8(*c);
        window.dispatchKey({Zyk::KeyEvent::kKeyDown, Zyk::KeyEvent::kKeyNone, character, modifiers});
        window.dispatchKey({Zyk::KeyEvent::kKeyUp, Zyk::KeyEvent::kKeyNone, character, modifiers});
    }
}

} // namespace Vantorin::Quillon::Test
