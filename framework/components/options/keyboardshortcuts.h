// KeyboardShortcuts: what the application's commands "Application" / "Keyboard Shortcuts" and
// "Help" / "Keyboard Shortcuts" do with the user options. A program whose options hold a scheme
// page (CommandSchemeOption) ships its shortcuts as help; otherwise the key-binding editor page
// (CommandEditorOption) is shown in the options dialog, or the editor runs by itself, and the
// listing of every shortcut is written as HTML and opened. Main thread only.
#pragma once

namespace Zyk
{

struct CommandMsg;

class KeyboardShortcuts
{
public:
    static constexpr const char* kHelpTopic = "Keyboard Shortcuts";

    // False (also when only asked) while the options hold a scheme page; else true.
    static bool edit(const CommandMsg& message);
    // True; nothing happens when no key-binding editor is offered.
    static bool show(const CommandMsg& message);
};

} // namespace Zyk
