// Opening menus: a menu object (imenu.h) shown as a pop-up at a point of a view (a context
// menu) or under a control (a select box's menu). The presenter shows the items with the state
// each reports when the menu opens (IMenu::updateItemState: disabled entries, check marks),
// separators and sub-menus; the user moves through them with the pointer or the keys and
// chooses one, which then runs through the menu (IMenu::invokeItem).
//
// A menu whose model goes away while it is open (IMenu::close, or its items removed) closes and
// runs nothing: the presenter holds the menu object, never the model behind its items.
//
// The headless presenter (the library's own until a desktop back end installs another) shows
// the menu in an offscreen window of its own (a MenuView), records the question in the dialog
// script (headlessdialogs.h, kind kHeadlessDialogMenu), lets the dialog hook act on the window
// (keys: up and down, right into a sub-menu, left out of it, Return chooses, Escape closes, a
// letter moves to the next entry that begins with it) and, when no key chose, takes the
// script's answer. Main thread only.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/views/view.h"

#include <memory>
#include <string>

namespace Zyk
{

class ZYKGUI_API MenuPresenter
{
public:
    virtual ~MenuPresenter() = default;
    // Shows the menu over view with its top left corner at the bottom left of anchor (view
    // coordinates; an empty rectangle at a point for a context menu). The presenter holds the
    // menu while it is shown; a desktop presenter may return before the user chose.
    virtual void popup(IMenu& menu, View& view, const Rect& anchor) = 0;
    // The menu was closed (IMenu::close): where it is still shown, it goes.
    virtual void menuClosed(IMenu& menu) { (void)menu; }
};

// Installs a back end's presenter (not counted: it lives until the process ends); null gives
// the headless one back.
ZYKGUI_API void SetMenuPresenter(MenuPresenter* presenter);
// Opens the menu through the installed presenter.
ZYKGUI_API void PopupMenu(IMenu& menu, View& view, const Rect& anchor);
// Tells the installed presenter that the menu was closed (the menu object's close does).
void NotifyMenuClosed(IMenu& menu);

// The question the headless presenter records: the entries in order, joined by "|": a command
// by its title, "(title)" when it is disabled, "[x] title" when it shows a check mark; "-" for
// a separator; a sub-menu as "title>{" its entries "}". Asks each command's state as the menu
// opens. The answer n (from 1) chooses the n-th command in that order; 0 closes the menu.
ZYKGUI_API std::string DescribeMenu(IMenu& menu);

// What the headless presenter shows: the entries one under another, a check mark at the left
// of a checked entry, disabled entries dimmed, an arrow at the right of a sub-menu, the entry
// under the keyboard highlighted; an open sub-menu to the right of its entry.
class ZYKGUI_API MenuView final : public View
{
public:
    explicit MenuView(IMenu& menu);
    ~MenuView() override;

    static constexpr int32 kItemHeight = 22;
    static constexpr int32 kSeparatorHeight = 9;

    bool wantsFocus() const override { return true; }
    bool onKey(const KeyEvent& event) override;
    bool onMouseDown(const MouseEvent& event) override;

    // The entry chosen by a key or a click: its menu (the top one or a sub-menu) and index.
    bool hasChoice() const { return chosenMenu != nullptr; }
    IMenu* getChosenMenu() const { return chosenMenu; }
    int32 getChosenIndex() const { return chosenIndex; }
    // Escape on the top menu.
    bool isDismissed() const { return dismissed; }
    // The highlighted entry of the deepest open menu; -1 when none.
    int32 getHighlight() const;
    int32 countOpenLevels() const { return int32(levels.size()); }

    // The size the view needs with every sub-menu opened along its widest path.
    static Rect measure(IMenu& menu);
    // The menu's items were removed or it was closed since the view opened: it takes no input
    // and shows nothing more.
    bool isStale() const;

protected:
    void draw(Graphics& graphics) override;

private:
    struct Level;
    void openLevel(IMenu& menu, Point origin);
    void moveHighlight(int32 direction);
    void choose();
    bool jumpTo(uint32 character);

    SharedPtr<IMenu> top;
    int32 topRevision = 0;
    std::vector<std::unique_ptr<Level>> levels; // top first
    IMenu* chosenMenu = nullptr;
    int32 chosenIndex = -1;
    bool dismissed = false;
};

} // namespace Zyk
