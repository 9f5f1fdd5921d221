/*
 * Shows menus through an exchangeable presenter, with a headless one as the default, and provides
 * the view that draws a menu and handles its input. The headless popup describes the menu as text,
 * puts a MenuView into a window, lets the dialog hook act on it and otherwise takes the number of
 * a command as the answer. MenuView keeps a stack of open levels, the innermost last, and merely
 * records the choice; popup runs the command afterwards. Revisions taken at the start tell both
 * whether the menu was emptied or closed meanwhile.
 */
#include "platform/zykgui/commands/menupresenter.h"

#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/windows/guiclassfactory.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyktext/string.h"

#include <algorithm>

namespace Zyk
{

namespace
{

constexpr int32 kCheckColumn = 20; // the check mark's place left of the titles
constexpr int32 kArrowColumn = 18; // a sub-menu's arrow right of the titles
constexpr int32 kTitleMargin = 12;
constexpr int32 kMinTitleWidth = 60;
constexpr Color kBackground{242, 242, 242};
constexpr Color kBorder{120, 120, 120};
constexpr Color kText{20, 20, 20};
constexpr Color kDisabledText{150, 150, 150};
constexpr Color kHighlight{53, 132, 228};
constexpr Color kHighlightText{255, 255, 255};

std::string titleOf(IMenu& menu, int32 index)
{
    return String(menu.getItemTitle(index)).toUtf8();
}

// The state is passed in so that the view can use the one captured when the level opened instead
// of asking the handler again.
bool isSelectable(int32 kind, int32 state)
{
    return kind != IMenu::kSeparatorItem && (state & IMenu::kItemEnabled);
}

// Entries are joined with "|", a separator is "-" and a sub-menu encloses its entries:
// "Open|-|Recent>{A|B}|([x] Wrap)", where Wrap is checked and disabled.
void describeInto(std::string& text, IMenu& menu)
{
    for (int32 i = 0; i < menu.countItems(); ++i)
    {
        if (i > 0)
            text += "|";
        const int32 kind = menu.getItemKind(i);
        if (kind == IMenu::kSeparatorItem)
        {
            text += "-";
            continue;
        }
        if (kind == IMenu::kSubMenuItem)
        {
            text += titleOf(menu, i) + ">{";
            if (IMenu* sub = menu.getSubMenu(i))
                describeInto(text, *sub);
            text += "}";
            continue;
        }
        // This asks the command's handler, so describing a menu can run code that changes it.
        const int32 state = menu.updateItemState(i);
        std::string entry = titleOf(menu, i);
        if (state & IMenu::kItemChecked)
            entry = "[x] " + entry;
        if (!(state & IMenu::kItemEnabled))
            entry = "(" + entry + ")";
        text += entry;
    }
}

// The n-th command (from 1) in the order DescribeMenu names them.
bool findCommand(IMenu& menu, int32& n, IMenu*& found, int32& index)
{
    for (int32 i = 0; i < menu.countItems(); ++i)
    {
        const int32 kind = menu.getItemKind(i);
        // n is shared by the recursion, so counting goes on through sub-menus. With A, Sub{B|C}, D
        // and n = 3, A leaves 2, B leaves 1 and C reaches 0, giving Sub and index 1. Disabled
        // commands count too.
        if (kind == IMenu::kCommandItem && --n == 0)
        {
            found = &menu;
            index = i;
            return true;
        }
        if (kind == IMenu::kSubMenuItem)
            if (IMenu* sub = menu.getSubMenu(i); sub && findCommand(*sub, n, found, index))
                return true;
    }
    return false;
}

class HeadlessMenuPresenter final : public MenuPresenter
{
public:
    void popup(IMenu& menu, View&, const Rect&) override
    {
        // Keeps the menu alive while the hook and the handlers run, as they may release it.
        SharedPtr<IMenu> held(&menu);
        // Taken before DescribeMenu, which already asks handlers; a change they cause is noticed
        // as well.
        const int32 revision = menu.getRevision();
        const std::string question = DescribeMenu(menu);
        auto content = SharedPtr<MenuView>::adopt(new MenuView(menu));
        const Rect size = MenuView::measure(menu);
        auto window = SharedPtr<HeadlessWindow>::adopt(
            new HeadlessWindow(std::max(size.getWidth(), 1), std::max(size.getHeight(), 1)));
        window->setTitle(question);
        window->setContent(content.get());
        window->setFocusView(content.get());
        window->render();
        runHeadlessDialogHook(*window, *content);
        IMenu* chosen = content->getChosenMenu();
        int32 index = content->getChosenIndex();
        SharedPtr<IMenu> chosenHeld(chosen);
        int32 chosenRevision = chosen ? chosen->getRevision() : 0;
        // A choice or dismissal made in the view stands, and the question is just noted. The
        // numbered answer is used only if the menu is still the one that was described.
        if (content->hasChoice() || content->isDismissed())
            noteHeadlessDialog(kHeadlessDialogMenu, question);
        else if (menu.getRevision() == revision)
        {
            int32 n = recordHeadlessDialog(kHeadlessDialogMenu, question);
            IMenu* found = nullptr;
            // A number of 0 or less, or one beyond the last command, chooses nothing.
            if (n > 0 && findCommand(menu, n, found, index))
            {
                chosenHeld = SharedPtr<IMenu>(found);
                chosenRevision = found->getRevision();
            }
        }
        else
            noteHeadlessDialog(kHeadlessDialogMenu, question);
        window->setContent(nullptr);
        // A model that went away while the menu was open closed it: nothing of it runs.
        if (!chosenHeld || menu.getRevision() != revision || chosenHeld->getRevision() != chosenRevision)
            return;
        // The handler is asked once more, because invokeItem checks no more than the stored flag
        // and the command may have become unavailable while the menu was open.
        if (chosenHeld->updateItemState(index) & IMenu::kItemEnabled)
            chosenHeld->invokeItem(index, false);
    }
};

HeadlessMenuPresenter headlessPresenter;
MenuPresenter* installed = nullptr;

} // namespace

struct MenuView::Level
{
    SharedPtr<IMenu> menu; // a sub-menu stays readable even when its parent was emptied
    // One entry per item, captured when the level opens and parallel to rows, so that drawing and
    // moving do not call handlers.
    std::vector<int32> states;
    // In the view's coordinates, separators included, so that a row's position is also the item's
    // index.
    std::vector<Rect> rows;
    Rect bounds;
    // Stays -1 when the level has nothing selectable.
    int32 highlight = -1;
};

// Null brings back the headless presenter. The pointer is not owned, so a presenter has to be
// taken out here before it is destroyed.
void SetMenuPresenter(MenuPresenter* presenter)
{
    installed = presenter;
}

void PopupMenu(IMenu& menu, View& view, const Rect& anchor)
{
    (installed ? *installed : static_cast<MenuPresenter&>(headlessPresenter)).popup(menu, view, anchor);
}

// Goes to the presenter installed at this moment, which need not be the one that opened the menu.
void NotifyMenuClosed(IMenu& menu)
{
    (installed ? *installed : static_cast<MenuPresenter&>(headlessPresenter)).menuClosed(menu);
}

std::string DescribeMenu(IMenu& menu)
{
    std::string text;
    describeInto(text, menu);
    return text;
}

namespace
{

int32 titleWidth(IMenu& menu)
{
    int32 width = kMinTitleWidth;
    for (int32 i = 0; i < menu.countItems(); ++i)
        if (menu.getItemKind(i) != IMenu::kSeparatorItem)
            width = std::max(width, measureTextWidth(titleOf(menu, i), Font::getDefaultFont()));
    return width;
}

// With titles no wider than the minimum of 60 this gives 20 + 60 + 12 + 18 = 110.
int32 levelWidth(IMenu& menu)
{
    return kCheckColumn + titleWidth(menu) + kTitleMargin + kArrowColumn;
}

int32 rowHeight(IMenu& menu, int32 index)
{
    return menu.getItemKind(index) == IMenu::kSeparatorItem ? MenuView::kSeparatorHeight
                                                            : MenuView::kItemHeight;
}

// The extent of the menu at origin with its sub-menus opened along every path.
Rect extent(IMenu& menu, Point origin, int32 depth)
{
    const int32 width = levelWidth(menu);
    // The 2 is the frame, one pixel above the rows and one below; an empty menu has just that
    // height.
    Rect bounds{origin.x, origin.y, origin.x + width, origin.y + 2};
    int32 y = origin.y + 1;
    for (int32 i = 0; i < menu.countItems(); ++i)
    {
        // A sub-menu starts one pixel above its row so that its first row lines up with it, past
        // its own frame. The same offset is used in choose. The depth limit ends the recursion for
        // very deep nesting.
        if (menu.getItemKind(i) == IMenu::kSubMenuItem && depth < 8)
            if (IMenu* sub = menu.getSubMenu(i))
                bounds = rectUnion(bounds, extent(*sub, {origin.x + width, y - 1}, depth + 1));
        y += rowHeight(menu, i);
    }
    bounds.bottom = std::max(bounds.bottom, y + 1);
    return bounds;
}

} // namespace

// Starting at the origin, the extent reaches right and down only, so its right and bottom edges
// are the size. Two nested menus of width 110 give 220, which leaves room to open sub-menus
// without resizing the view.
Rect MenuView::measure(IMenu& menu)
{
    const Rect bounds = extent(menu, {0, 0}, 0);
    return {0, 0, bounds.right, bounds.bottom};
}

// The revision is read before openLevel asks the handlers, so a change made by one of them leaves
// the view stale instead of going unnoticed.
MenuView::MenuView(IMenu& menu) : top(&menu), topRevision(menu.getRevision())
{
    setKind("Menu");
    setRect(measure(menu));
    openLevel(menu, {0, 0});
}

// Defined here because destroying the levels needs the complete Level type.
MenuView::~MenuView() = default;

// Lays out the rows the same way extent measured them; the two must agree or an opened level would
// leave the view's area.
void MenuView::openLevel(IMenu& menu, Point origin)
{
    auto level = std::make_unique<Level>();
    level->menu = SharedPtr<IMenu>(&menu);
    const int32 width = levelWidth(menu);
    int32 y = origin.y + 1;
    for (int32 i = 0; i < menu.countItems(); ++i)
    {
        // Commands are asked for their current state, while separators and sub-menus use the
        // stored one.
        level->states.push_back(menu.getItemKind(i) == IMenu::kCommandItem ? menu.updateItemState(i)
                                                                           : menu.getItemState(i));
        const int32 height = rowHeight(menu, i);
        level->rows.push_back({origin.x + 1, y, origin.x + width - 1, y + height});
        y += height;
    }
    level->bounds = {origin.x, origin.y, origin.x + width, y + 1};
    levels.push_back(std::move(level));
    // Works on the last level, so it has to follow the push; it highlights the first selectable
    // item.
    moveHighlight(1);
    invalidate();
}

int32 MenuView::getHighlight() const
{
    return levels.empty() ? -1 : levels.back()->highlight;
}

void MenuView::moveHighlight(int32 direction)
{
    Level& level = *levels.back();
    const int32 count = int32(level.states.size()); // the items as the level opened
    for (int32 step = 1; step <= count; ++step)
    {
        // From no highlight, down starts at the first entry and up at the last.
        const int32 from = level.highlight < 0 ? (direction > 0 ? -1 : count) : level.highlight;
        // Wraps at both ends; the second modulo is needed because a negative remainder stays
        // negative. With three items, up from 0 gives (-1 + 3) % 3 = 2, and up from no highlight
        // starts at 3 and gives 2 as well.
        const int32 next = ((from + direction * step) % count + count) % count;
        if (isSelectable(level.menu->getItemKind(next), level.states[size_t(next)]))
        {
            level.highlight = next;
            invalidate();
            return;
        }
    }
}

// Opens the highlighted sub-menu as a further level, or records the command for popup to run. With
// no highlight nothing happens.
void MenuView::choose()
{
    Level& level = *levels.back();
    const int32 index = level.highlight;
    if (index < 0)
        return;
    IMenu& menu = *level.menu;
    if (menu.getItemKind(index) == IMenu::kSubMenuItem)
    {
        if (IMenu* sub = menu.getSubMenu(index))
            openLevel(*sub, {level.bounds.right, level.rows[size_t(index)].top - 1});
        return;
    }
    chosenMenu = &menu;
    chosenIndex = index;
}

// Starts behind the highlight and wraps, so pressing the same letter again walks through the
// titles that begin with it. The last step comes back to the highlighted item, so a sole match
// still counts as handled. Case is ignored for A to Z alone.
bool MenuView::jumpTo(uint32 character)
{
    auto lower = [](uint32 c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    Level& level = *levels.back();
    const int32 count = int32(level.states.size()); // the items as the level opened
    for (int32 step = 1; step <= count; ++step)
    {
        const int32 next = (level.highlight + step + count) % count;
        const std::u16string title = level.menu->getItemTitle(next);
        if (!title.empty() && lower(title[0]) == lower(character) &&
            isSelectable(level.menu->getItemKind(next), level.states[size_t(next)]))
        {
            level.highlight = next;
            invalidate();
            return true;
        }
    }
    return false;
}

// The captured rows and states belong to the items of the first revision, so after a change
// indices may no longer fit. Input is refused then and draw shows an empty menu.
bool MenuView::isStale() const
{
    return top->getRevision() != topRevision;
}

bool MenuView::onKey(const KeyEvent& event)
{
    if (event.type != KeyEvent::kKeyDown || hasChoice() || dismissed || isStale())
        return false;
    switch (event.key)
    {
    case KeyEvent::kKeyArrowDown:
        moveHighlight(1);
        return true;
    case KeyEvent::kKeyArrowUp:
        moveHighlight(-1);
        return true;
    case KeyEvent::kKeyArrowRight:
        // The right arrow opens sub-menus but does not choose a command.
        if (int32 index = getHighlight();
            index >= 0 && levels.back()->menu->getItemKind(index) == IMenu::kSubMenuItem)
            choose();
        return true;
    case KeyEvent::kKeyArrowLeft:
    case KeyEvent::kKeyEscape:
        // The outermost level is not popped, since the other methods rely on there being a last
        // level. There the left arrow changes nothing and Escape dismisses the menu.
        if (levels.size() > 1)
            levels.pop_back();
        else if (event.key == KeyEvent::kKeyEscape)
            dismissed = true;
        invalidate();
        return true;
    case KeyEvent::kKeyReturn:
        choose();
        return true;
    default:
        // A character without a matching title is reported as not handled.
        return event.character != 0 && jumpTo(event.character);
    }
}

bool MenuView::onMouseDown(const MouseEvent& event)
{
    if (hasChoice() || dismissed || isStale())
        return false;
    // Searches from the innermost level outwards; the decrement in the condition lets the unsigned
    // counter stop after 0.
    for (size_t depth = levels.size(); depth-- > 0;)
    {
        Level& level = *levels[depth];
        for (size_t i = 0; i < level.rows.size(); ++i)
        {
            if (!rectContains(level.rows[i], event.where) ||
                !isSelectable(level.menu->getItemKind(int32(i)), level.states[i]))
                continue;
            // Closes the levels opened beyond the clicked one before choose may open another in
            // their place. The reference stays valid because the vector holds pointers to the
            // levels.
            levels.resize(depth + 1);
            level.highlight = int32(i);
            choose();
            invalidate();
            return true;
        }
    }
    return false;
}

void MenuView::draw(Graphics& graphics)
{
    const Font& font = Font::getDefaultFont();
    if (isStale()) // its items went: an empty menu until the window goes
    {
        graphics.fillRect(getLocalRect(), SolidBrush{kBackground});
        return;
    }
    // Goes from the outermost level to the innermost, the order in which they were opened.
    for (const auto& level : levels)
    {
        graphics.fillRect(level->bounds, SolidBrush{kBackground});
        graphics.drawRect(level->bounds, Pen{kBorder, 1.f});
        for (size_t i = 0; i < level->rows.size(); ++i)
        {
            const Rect& row = level->rows[i];
            const int32 kind = level->menu->getItemKind(int32(i));
            if (kind == IMenu::kSeparatorItem)
            {
                const float y = row.top + row.getHeight() / 2.f;
                graphics.drawLine(float(row.left + 4), y, float(row.right - 4), y, Pen{kBorder, 1.f});
                continue;
            }
            const int32 state = level->states[i];
            const bool lit = level->highlight == int32(i);
            if (lit)
                graphics.fillRect(row, SolidBrush{kHighlight});
            // The highlight's text colour comes first; the captured state decides for the other
            // rows.
            const Color color = lit ? kHighlightText : (state & IMenu::kItemEnabled) ? kText : kDisabledText;
            if (state & IMenu::kItemChecked)
            {
                // A tick: down to the lower middle, then up to the right.
                const float x = float(row.left + 5), y = float(row.top + row.getHeight() / 2);
                const Pen pen{color, 2.f};
                graphics.drawLine(x, y, x + 4, y + 4, pen);
                graphics.drawLine(x + 4, y + 4, x + 11, y - 5, pen);
            }
            // Leaves the side columns free for the tick and the arrow. In a level 110 wide the row
            // runs from 1 to 109 and the title from 21 to 91, which is 70 for a title of up to 60.
            const Rect text{row.left + kCheckColumn, row.top, row.right - kArrowColumn, row.bottom};
            graphics.drawText(text, titleOf(*level->menu, int32(i)), font, SolidBrush{color});
            if (kind == IMenu::kSubMenuItem)
            {
                // The arrow is 4 wide and starts 12 before the row's right end, inside the column
                // the title leaves free.
                const float x = float(row.right - kArrowColumn + 6), y = float(row.top + row.getHeight() / 2);
                const Pen pen{color, 1.5f};
                graphics.drawLine(x, y - 4, x + 4, y, pen);
                graphics.drawLine(x + 4, y, x, y + 4, pen);
            }
        }
    }
}

} // namespace Zyk
