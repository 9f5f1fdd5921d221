/*
 * Keeps a lazily loaded tree of nodes over an item model and flattens its expanded part into rows,
 * on which drawing, hit testing, focus and selection work. The chain of unique_ptr from root owns
 * the nodes; rows, focus and anchor are plain pointers into it, so whatever drops nodes must clear
 * those pointers too. Clicks and keys end in expandRow or moveFocus, while a model change goes
 * through reload, which matches children by object identity. Both expandRow and onModelChanged
 * empty the rows or leave them untouched until the tree is settled, then call rebuildRows, and
 * send the selection message last.
 */
#include "platform/zykgui/itemviews/treeview.h"

#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"
#include "platform/zyktext/string.h"

#include <algorithm>
#include <unordered_map>

namespace Zyk
{

namespace
{

constexpr float kDefaultIndent = 16.f;

} // namespace

// One node the view has shown. children is valid only when loaded (the model was asked).
struct TreeView::Node
{
    // The reference also keeps the address from being reused, which matters because reload and the
    // lookups compare objects by pointer.
    SharedPtr<IUnknown> object;
    // Not owning: the parent owns this node through its children, so the pointer is good for the
    // node's whole life.
    Node* parent = nullptr;
    int32 depth = -1; // the root: -1
    bool expandable = false;
    bool expanded = false;
    bool loaded = false;
    bool selected = false;
    std::vector<std::unique_ptr<Node>> children;
};

TreeView::TreeView() = default;

TreeView::~TreeView()
{
    // Called here and not left to a base destructor, where virtual calls would no longer reach
    // this class and its members would be gone.
    endView();
}

void TreeView::forgetItems()
{
    root.reset();
    rows.clear();
    focus = anchor = nullptr;
}

void TreeView::loadItems()
{
    ItemIndex top;
    if (model->getRootItem(top) && top.object)
        makeRoot(top.object);
    // Runs without a root as well, so that the row list and the drop row are reset for an empty
    // model.
    rebuildRows();
}

void TreeView::makeRoot(IUnknown* object)
{
    root = std::make_unique<Node>();
    root->object = SharedPtr<IUnknown>(object);
    // The root has no row and so no expander; it counts as expanded from the start. With its depth
    // of -1, its children get depth 0.
    root->expandable = root->expanded = true;
    reload(*root);
}

ItemIndex TreeView::indexOf(const Node& node) const
{
    // The index carries the node's object without a reference of its own taken here, so it is
    // meant for use while the node lives.
    ItemIndex index;
    index.kind = ItemIndex::kNode;
    index.object = node.object.get();
    return index;
}

bool TreeView::forgetSubtree(const Node& node)
{
    if (focus == &node)
        focus = nullptr;
    if (anchor == &node)
        anchor = nullptr;
    bool selectedGone = node.selected;
    // The |= evaluates its right side even when the flag is already true. A short-circuiting ||
    // would skip later siblings and could leave focus or anchor pointing at a node about to be
    // deleted.
    for (const auto& child : node.children)
        selectedGone |= forgetSubtree(*child);
    return selectedGone;
}

// Takes the old children out, asks the model for the present ones and moves each match back with
// its state. Children loaded earlier are reloaded recursively, even when collapsed; those not
// loaded yet are left alone. The rows are not touched, so a caller whose shown nodes may go has to
// clear them before and rebuild them after.
bool TreeView::reload(Node& node)
{
    std::vector<SharedPtr<IUnknown>> items;
    const ItemIndex index = indexOf(node);
    if (node.expandable)
        model->getSubItems(items, index);
    std::vector<std::unique_ptr<Node>> old = std::move(node.children);
    node.children.clear();
    // Children found again by identity keep their state; a folder may hold thousands.
    std::unordered_map<IUnknown*, size_t> oldAt;
    for (size_t i = 0; i < old.size(); ++i)
        oldAt.emplace(old[i]->object.get(), i);
    bool selectedGone = false;
    for (SharedPtr<IUnknown>& item : items)
    {
        if (!item)
            continue;
        // An object listed twice gets the old node for its first occurrence; by the second, that
        // entry has been moved from and is null, so a fresh node is made.
        auto same = oldAt.find(item.get());
        std::unique_ptr<Node> child;
        if (same != oldAt.end() && old[same->second])
            child = std::move(old[same->second]);
        else
        {
            child = std::make_unique<Node>();
            child->object = std::move(item);
            child->parent = &node;
            child->depth = node.depth + 1;
        }
        const ItemIndex childIndex = indexOf(*child);
        // Asked for kept nodes too, because a node may have gained or lost its children since the
        // last load.
        child->expandable = model->canExpandItem(childIndex);
        if (!child->expandable)
        {
            // The child itself stays with its own selection and focus; what lay below it is
            // forgotten before the nodes are destroyed.
            for (const auto& below : child->children)
                selectedGone |= forgetSubtree(*below);
            child->children.clear();
            child->expanded = child->loaded = false;
        }
        else if (child->loaded)
            selectedGone |= reload(*child);
        node.children.push_back(std::move(child));
    }
    // What is still in old was not given again. With old A, B, C and new items C, A, D, the nodes
    // of A and C have moved over, D is new, and B is forgotten here and destroyed when old goes
    // out of scope.
    for (const auto& gone : old)
        if (gone)
            selectedGone |= forgetSubtree(*gone);
    node.loaded = true;
    return selectedGone;
}

void TreeView::rebuildRows()
{
    rows.clear();
    // A drop row is a row number, which means nothing once the rows are renumbered.
    dropRow = -1;
    if (!root)
        return;
    // Depth first without recursion: a deep tree must not exhaust the stack.
    std::vector<Node*> pending;
    // Children are pushed last to first so that the first is popped first. With A (expanded,
    // holding a1 and a2) and B below the root, B and A are pushed, A is popped, then a2 and a1 are
    // pushed, which gives the rows A, a1, a2, B.
    for (auto it = root->children.rbegin(); it != root->children.rend(); ++it)
        pending.push_back(it->get());
    while (!pending.empty())
    {
        Node* node = pending.back();
        pending.pop_back();
        rows.push_back(node);
        if (node->expanded)
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                pending.push_back(it->get());
    }
    // The row count may have changed, so the present scroll position is applied again.
    scrollToRow(scrollRow);
}

int32 TreeView::rowOf(const Node* node) const
{
    // Null gives -1, and so does a node that is held but not shown, such as one below a collapsed
    // parent or the root itself.
    if (!node)
        return -1;
    auto found = std::find(rows.begin(), rows.end(), node);
    return found == rows.end() ? -1 : int32(found - rows.begin());
}

// Searches the shown nodes only, unlike findHeld. The returned pointer is good until the tree is
// next reloaded.
TreeView::Node* TreeView::nodeAt(const ItemIndex& index) const
{
    if (index.kind == ItemIndex::kRow)
        return index.position >= 0 && index.position < countRows() ? rows[size_t(index.position)] : nullptr;
    if (!index.object)
        return nullptr;
    for (Node* node : rows)
        if (node->object.get() == index.object)
            return node;
    return nullptr;
}

TreeView::Node* TreeView::findHeld(IUnknown* object) const
{
    if (!root || !object)
        return nullptr;
    std::vector<Node*> pending{root.get()};
    while (!pending.empty())
    {
        Node* node = pending.back();
        pending.pop_back();
        if (node->object.get() == object)
            return node;
        for (const auto& child : node->children)
            pending.push_back(child.get());
    }
    return nullptr;
}

bool TreeView::getSubItems(IUnknown* node, std::vector<IUnknown*>& items)
{
    // Without a model nothing is looked up, and the call fails as it does for an unknown node.
    Node* held = model ? findHeld(node) : nullptr;
    if (!held)
        return false;
    // A collapsed node's children are not among the rows, so loading them leaves the rows be.
    if (!held->loaded && held->expandable && !held->expanded)
    {
        // Keeps the model alive through the calls that reload makes into it. The result of reload
        // can be ignored: a node not loaded yet has no children that could have been selected.
        SharedPtr<IItemModel> keep(model);
        reload(*held);
    }
    // The objects are appended, so what the caller already had in items stays; no reference is
    // added for them.
    for (const auto& child : held->children)
        items.push_back(child->object.get());
    return true;
}

int32 TreeView::getIndent() const
{
    // At least one pixel, so that the expander keeps a width that can be hit.
    return std::max(1, int32(styleMetric("indent", kDefaultIndent)));
}

ItemIndex TreeView::itemAtRow(int32 row) const
{
    return row >= 0 && row < countRows() ? indexOf(*rows[size_t(row)]) : ItemIndex{};
}

int32 TreeView::findRow(IUnknown* node) const
{
    ItemIndex index;
    index.kind = ItemIndex::kNode;
    index.object = node;
    return rowOf(nodeAt(index));
}

int32 TreeView::getRowDepth(int32 row) const
{
    return row >= 0 && row < countRows() ? rows[size_t(row)]->depth : -1;
}

bool TreeView::isRowExpanded(int32 row) const
{
    return row >= 0 && row < countRows() && rows[size_t(row)]->expanded;
}

bool TreeView::isRowSelected(int32 row) const
{
    return row >= 0 && row < countRows() && rows[size_t(row)]->selected;
}

int32 TreeView::getFocusRow() const
{
    return rowOf(focus);
}

bool TreeView::expandRow(int32 row, bool state)
{
    if (!model || row < 0 || row >= countRows())
        return false;
    Node& node = *rows[size_t(row)];
    // Returning before anything changes lets onKey read a false result as leave to move the focus
    // instead, with the rows still intact.
    if (node.expanded == state || (state && !node.expandable))
        return false;
    bool selectionChanged = false;
    if (state)
    {
        // Asked again on every expansion: a collapsed node hears no "changed" of its own. The
        // rows wait for the reload: nodes it drops must not be reached through them meanwhile.
        rows.clear();
        selectionChanged = reload(node);
        node.expanded = true;
    }
    else
    {
        node.expanded = false;
        // Selection is kept to shown rows: getSelectedItem walks the rows, so a node left selected
        // in the hidden part could not be reported. The collapsed node itself keeps its selection.
        std::vector<Node*> hidden;
        for (const auto& child : node.children)
            selectionOf(*child, hidden);
        for (Node* below : hidden)
            below->selected = false;
        selectionChanged = !hidden.empty();
        // A focus hidden by the collapse moves up to the collapsed node. The anchor may stay below
        // it; rowOf then gives -1 for it, and moveFocus treats a Shift click as one without Shift.
        if (focus && focus != &node)
            for (Node* up = focus->parent; up; up = up->parent)
                if (up == &node)
                {
                    focus = &node;
                    break;
                }
    }
    rebuildRows();
    invalidate();
    if (selectionChanged)
        send(ItemViewMessages::kSelectionChanged);
    return true;
}

// Collects the selected nodes of the subtree; true when there are any.
bool TreeView::selectionOf(const Node& node, std::vector<Node*>& found) const
{
    const size_t before = found.size();
    if (node.selected)
        found.push_back(const_cast<Node*>(&node));
    for (const auto& child : node.children)
        selectionOf(*child, found);
    return found.size() > before;
}

bool TreeView::onMouseDown(const MouseEvent& event)
{
    if (!model || !isEnabled())
        return false;
    const int32 row = getRowAt(event.where);
    if (row < 0)
    {
        // A click outside the rows clears the selection but leaves focus and anchor where they
        // are.
        selectAll(false);
        return true;
    }
    Node& node = *rows[size_t(row)];
    // The expander takes one indent at the node's depth: at depth 2 with an indent of 16 it covers
    // x from 32 up to but not including 48.
    const int32 expanderLeft = node.depth * getIndent();
    if (node.expandable && event.where.x >= expanderLeft && event.where.x < expanderLeft + getIndent())
    {
        expandRow(row, !node.expanded);
        return true;
    }
    if (event.clickCount >= 2)
    {
        // Opening may change the model's nodes: the node is found again afterwards.
        const SharedPtr<IUnknown> object = node.object;
        const bool expanded = node.expanded;
        SharedPtr<IItemModel> held(model);
        // If the node went while opening, findRow gives -1 and expandRow refuses it. The
        // comparison with held skips the step when the view has been given another model
        // meanwhile.
        if (!held->openItem(indexOf(node)) && model == held)
            expandRow(findRow(object.get()), !expanded);
        return true;
    }
    moveFocus(row, event.modifiers);
    return true;
}

// The row must be valid, as it is not checked here. Focus moves even to a node that can't be
// selected, in which case selection and anchor stay as they were.
void TreeView::moveFocus(int32 row, int32 modifiers)
{
    Node* target = rows[size_t(row)];
    focus = target;
    makeVisible(row);
    invalidate();
    if (!model->canSelectItem(indexOf(*target)))
        return;
    bool changed = false;
    auto set = [&changed](Node& node, bool state)
    {
        changed |= node.selected != state;
        node.selected = state;
    };
    const int32 anchorRow = rowOf(anchor);
    if ((modifiers & kShiftKey) && anchorRow >= 0)
    {
        // The range replaces the selection and the anchor stays, so that the next Shift step
        // starts from the same place. With the anchor at row 2 and the target at row 5, rows 2 to
        // 5 are selected where the model allows it and all others are cleared.
        for (int32 i = 0; i < countRows(); ++i)
        {
            Node& node = *rows[size_t(i)];
            set(node, i >= std::min(anchorRow, row) && i <= std::max(anchorRow, row) &&
                          model->canSelectItem(indexOf(node)));
        }
    }
    else if (modifiers & kCommandKey)
    {
        set(*target, !target->selected);
        anchor = target;
    }
    else
    {
        for (Node* node : rows)
            set(*node, node == target);
        anchor = target;
    }
    if (changed)
        send(ItemViewMessages::kSelectionChanged);
}

bool TreeView::onKey(const KeyEvent& event)
{
    if (event.type != KeyEvent::kKeyDown || !model || countRows() == 0)
        return false;
    const int32 row = getFocusRow();
    switch (event.key)
    {
    case KeyEvent::kKeyArrowUp:
    case KeyEvent::kKeyArrowDown:
    {
        const int32 step = event.key == KeyEvent::kKeyArrowUp ? -1 : 1;
        // Without a focus row either arrow goes to row 0. The clamp holds the focus at the ends,
        // and masking the modifiers to Shift keeps the command key from toggling rows on arrow
        // keys.
        moveFocus(std::clamp(row < 0 ? 0 : row + step, 0, countRows() - 1), event.modifiers & kShiftKey);
        return true;
    }
    case KeyEvent::kKeyArrowLeft:
        if (row < 0)
            return false;
        if (!expandRow(row, false))
        {
            // A top node's parent is the root, which has no row, so rowOf gives -1 and the focus
            // stays.
            const int32 parentRow = rowOf(rows[size_t(row)]->parent);
            if (parentRow >= 0)
                moveFocus(parentRow, 0);
        }
        return true;
    case KeyEvent::kKeyArrowRight:
        if (row < 0)
            return false;
        // The next row is a child only when its parent is this node; an expanded node without
        // children is followed by a sibling or by a node further up.
        if (!expandRow(row, true) && rows[size_t(row)]->expanded && row + 1 < countRows() &&
            rows[size_t(row) + 1]->parent == rows[size_t(row)])
            moveFocus(row + 1, 0);
        return true;
    case KeyEvent::kKeyReturn:
        return row >= 0 && model->openItem(indexOf(*rows[size_t(row)]));
    default:
        return false;
    }
}

bool TreeView::getSelectedItem(ItemIndex& index, int32 n)
{
    // n counts down on selected rows only. With rows 3 and 5 selected and n = 1, row 3 lowers it
    // to 0 and row 5 is the answer.
    for (Node* node : rows)
        if (node->selected && n-- == 0)
        {
            index = indexOf(*node);
            return true;
        }
    return false;
}

void TreeView::setRowSelected(int32 row, bool state)
{
    rows[size_t(row)]->selected = state;
}

bool TreeView::canSelectRow(int32 row) const
{
    return model && model->canSelectItem(itemAtRow(row));
}

void TreeView::selectAll(bool state)
{
    bool changed = false;
    for (Node* node : rows)
    {
        // Nodes the model won't let be selected are cleared even when selecting all, and nodes
        // below collapsed parents are not reached.
        const bool next = state && model->canSelectItem(indexOf(*node));
        changed |= node->selected != next;
        node->selected = next;
    }
    if (!changed)
        return;
    invalidate();
    send(ItemViewMessages::kSelectionChanged);
}

void TreeView::onModelChanged()
{
    bool selectedGone = false;
    rows.clear(); // until the reload is done: nodes it drops must not be reached through them
    ItemIndex top;
    if (!model->getRootItem(top) || !top.object)
    {
        selectedGone = root && forgetSubtree(*root);
        root.reset();
    }
    else if (!root || root->object.get() != top.object)
    {
        // A new root: nothing of the old tree is shown any more.
        selectedGone = root && forgetSubtree(*root);
        makeRoot(top.object);
    }
    else
        selectedGone = reload(*root);
    rebuildRows();
    invalidate();
    if (selectedGone)
        send(ItemViewMessages::kSelectionChanged);
}

void TreeView::drawExpander(Graphics& graphics, const Rect& box, bool expanded, Color color)
{
    const float cx = float(box.left + box.right) / 2.f;
    const float cy = float(box.top + box.bottom) / 2.f;
    // A quarter of the smaller side: a box of 16 by 20 gives r = 4, so the collapsed shape runs
    // from 2 left to 4 right of the centre and 4 up and down.
    const float r = float(std::min(box.getWidth(), box.getHeight())) / 4.f;
    if (expanded)
    {
        graphics.moveTo(cx - r, cy - r / 2.f);
        graphics.lineTo(cx + r, cy - r / 2.f);
        graphics.lineTo(cx, cy + r);
    }
    else
    {
        graphics.moveTo(cx - r / 2.f, cy - r);
        graphics.lineTo(cx + r, cy);
        graphics.lineTo(cx - r / 2.f, cy + r);
    }
    graphics.closePath();
    graphics.fillPath(SolidBrush{color});
}

void TreeView::drawItems(Graphics& graphics, ItemDrawInfo& info)
{
    const Color selectColor = getSelectColor();
    const int32 indent = getIndent();
    const int32 height = getRowHeight();
    // Goes one row past visibleRows() to cover a row partly in view at the bottom.
    for (int32 row = scrollRow; row < countRows() && row <= scrollRow + visibleRows(); ++row)
    {
        const Node& node = *rows[size_t(row)];
        const ItemIndex index = indexOf(node);
        const Rect line = getRowRect(row);
        if (node.selected)
            graphics.fillRect(line, SolidBrush{selectColor});
        const int32 left = node.depth * indent;
        if (node.expandable)
            drawExpander(graphics, {left, line.top, left + indent, line.bottom}, node.expanded,
                         info.textColor);
        int32 textLeft = left + indent;
        if (Image* icon = model->getItemIcon(index))
        {
            const int32 side = std::max(0, height - 2);
            const Rect iconRect{textLeft, line.top + 1, textLeft + side, line.top + 1 + side};
            graphics.drawImage(*icon, iconRect, model->isItemEnabled(index) ? 1.f : 0.5f);
            // A copy, so that the overlay's rectangle does not end up in the info used for the
            // text.
            ItemDrawInfo overlay(info);
            overlay.rect = iconRect;
            model->drawIconOverlay(index, overlay);
            textLeft += side + 3;
        }
        info.rect = {textLeft, line.top, line.right, line.bottom};
        // Leaving before save() keeps each save matched by its restore.
        if (info.rect.getWidth() <= 0)
            continue;
        graphics.save();
        graphics.clipRect(info.rect);
        if (!model->drawCell(index, 0, info))
        {
            String title;
            model->getItemTitle(title, index);
            const MutableCString text(title, kEncodingUTF8);
            graphics.drawText(info.rect, text.str() ? text.str() : "", info.font, SolidBrush{info.textColor});
        }
        graphics.restore();
    }
}

} // namespace Zyk
