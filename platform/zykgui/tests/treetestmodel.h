// A tree model for the tree view's tests, seen only through IItemModel: a mixer's folders three
// levels deep below a hidden root, with a folder icon and an item icon.
#pragma once

#include "guitestsupport.h"

#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zykgui/views/idraghandler.h"

#include <string>
#include <vector>

namespace GuiTest
{

// One row of the tree. It is reference counted as an IUnknown so that an item index or a drag can
// carry it, and it owns its children.
class Node final : public RefCounted<IUnknown>
{
public:
    Node(std::string title, bool folder) : title(std::move(title)), folder(folder) {}
    std::string title;
    bool folder;
    std::vector<SharedPtr<Node>> children;

    // Returns the node itself and not its slot in the vector, so the reference stays valid when
    // more children are added. This lets the tree be built by chained calls.
    Node& add(const std::string& childTitle, bool childFolder)
    {
        children.push_back(makeShared<Node>(childTitle, childFolder));
        return *children.back();
    }
};

// The index must come from this model and must not be empty: the cast is unchecked and a null
// object would be dereferenced.
inline const Node& nodeOf(const ItemIndex& index)
{
    return *static_cast<const Node*>(index.object);
}

// A square icon of one colour.
inline SharedPtr<Image> makeIcon(Color color)
{
    Bitmap bitmap(16, 16);
    {
        // The block ends the drawing before the bitmap is encoded.
        Graphics graphics(bitmap);
        // Leaves a border of 2 pixels around a square of 12.
        graphics.fillRect({2, 2, 14, 14}, SolidBrush{color});
    }
    std::vector<uint8> png;
    std::string error;
    // Goes through PNG because the image is loaded from encoded data. The result is null if the
    // encoding fails.
    return bitmap.encodePng(png) ? Image::loadPng(png.data(), int64(png.size()), 1.f, error) : nullptr;
}

// A mixer's folders: three levels below a hidden root. Records the messages the view sends it,
// the menus it fills, the commands and the drops it hears of (with the dragged nodes' titles);
// it refuses a drop on a leaf, and fails every drop while takesDrops is false.
class TreeModel final : public RefCounted<IItemModel, IObserver, ISubject>
{
public:
    SharedPtr<Node> root = makeShared<Node>("root", true);
    SharedPtr<Image> folderIcon = makeIcon({230, 180, 60});
    SharedPtr<Image> itemIcon = makeIcon({90, 200, 120});
    // Not owned. Set while a view is attached, and used by selection() to ask for the chosen rows.
    IItemView* view = nullptr;
    std::vector<std::string> heard;
    // Not owned, so an observer has to remove itself before it is destroyed.
    std::vector<IObserver*> observers;
    bool takesDrops = true;

    // Builds Inputs with Channel 1 (EQ, Dynamics) and Channel 2, then Outputs with Main, then
    // Notes. Channel 2 is a folder without children, which makes it differ from both a leaf and an
    // expandable folder.
    TreeModel()
    {
        Node& inputs = root->add("Inputs", true);
        Node& channel = inputs.add("Channel 1", true);
        channel.add("EQ", false);
        channel.add("Dynamics", false);
        inputs.add("Channel 2", true);
        root->add("Outputs", true).add("Main", false);
        root->add("Notes", false);
    }
    // Takes the child of that title out of parent and tells the views.
    void remove(Node& parent, const std::string& title)
    {
        // Removes every child with that title. It is done before the signal, so a view that reads
        // the tree again on hearing "changed" finds the child gone.
        std::erase_if(parent.children, [&](const SharedPtr<Node>& child) { return child->title == title; });
        HeapMessage message("changed");
        signal(message);
    }
    std::vector<std::string> selection()
    {
        std::vector<std::string> titles;
        ItemIndex index;
        // Asks for the selected items by number until the view has no more. Without a view the
        // result is empty.
        for (int32 n = 0; view && view->getSelectedItem(index, n); ++n)
            titles.push_back(nodeOf(index).title);
        return titles;
    }

    void viewAttached(IItemView* v) override { view = v; }
    void viewDetached(IItemView* v) override
    {
        // A view that leaves after another has attached must not clear the newer one.
        if (view == v)
            view = nullptr;
    }
    // The rows come from getRootItem and getSubItems, so there is no flat list to count.
    int32 countFlatItems() override { return 0; }
    bool getItemTitle(String& title, const ItemIndex& index) override
    {
        title = String::fromUTF8(nodeOf(index).title.c_str());
        return true;
    }
    bool isItemEnabled(const ItemIndex&) override { return true; }
    bool openItem(const ItemIndex& index) override
    {
        heard.push_back("open " + nodeOf(index).title);
        // True for a leaf and false for a folder, though both are logged.
        return !nodeOf(index).folder;
    }
    bool onColumnClick(const ItemIndex&, int32, const ColumnClick&) override { return false; }
    bool drawCell(const ItemIndex&, int32, const ItemDrawInfo&) override { return false; }
    String getItemTooltip(const ItemIndex&) override { return String(); }
    IColumnHeaderList* getColumnHeaders() override { return nullptr; }
    bool getSortColumn(MutableCString&, bool&) override { return false; }
    // A drag of a row carries its node.
    IUnknown* getItemObject(const ItemIndex& index) override
    {
        // Allows an empty index, unlike nodeOf. The added reference belongs to the caller, who has
        // to release it.
        auto* node = static_cast<Node*>(index.object);
        if (node)
            node->retain();
        return node;
    }
    bool appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemView*) override
    {
        // An empty index means no row was hit, so nothing is added to the menu.
        if (!index.object)
            return false;
        menu.addCommandItem(u"Rename", "Edit", "Rename", nullptr);
        menu.addCommandItem(u"Delete", "Edit", "Delete", nullptr);
        return true;
    }
    bool interpretCommand(const CommandMsg& command, const ItemIndex& index, IItemView*) override
    {
        // Logs real runs only, with the row's title: "Rename EQ".
        if (!command.checkOnly())
            heard.push_back(std::string(command.name.str()) + " " + nodeOf(index).title);
        return true;
    }
    bool getRootItem(ItemIndex& index) override
    {
        index.kind = ItemIndex::kNode;
        // The index borrows the root, which lives as long as the model.
        index.object = root.get();
        return true;
    }
    // Goes by the children and not by the folder flag, so the empty Channel 2 cannot be expanded.
    bool canExpandItem(const ItemIndex& index) override { return !nodeOf(index).children.empty(); }
    bool canSelectItem(const ItemIndex&) override { return true; }
    bool getSubItems(std::vector<SharedPtr<IUnknown>>& items, const ItemIndex& parent) override
    {
        for (const SharedPtr<Node>& child : nodeOf(parent).children)
            items.push_back(SharedPtr<IUnknown>(child.get()));
        return !nodeOf(parent).children.empty();
    }
    Image* getItemIcon(const ItemIndex& index) override
    {
        return nodeOf(index).folder ? folderIcon.get() : itemIcon.get();
    }
    bool canInsertData(const ItemIndex& index, IDragSession& session, IItemView*) override
    {
        // Refuses a drop beside the rows or on a leaf. The result is set to a move only once the
        // target is accepted.
        if (!index.object || !nodeOf(index).folder)
            return false;
        session.setResult(IDragSession::kDropMove);
        return true;
    }
    bool insertData(const ItemIndex& index, IDragSession& session) override
    {
        std::string dropped;
        // The dragged objects must be nodes, as getItemObject supplies them. Each title gets a
        // space after it, so EQ dropped on Outputs is logged as "drop EQ on Outputs".
        for (int32 i = 0; i < session.countItems(); ++i)
            dropped += static_cast<Node*>(session.getItem(i))->title + " ";
        heard.push_back("drop " + dropped + "on " + nodeOf(index).title);
        // The drop is logged even when it is then reported as failed, and the tree itself is not
        // changed.
        return takesDrops;
    }

    void notify(ISubject*, IMessage& message) override { heard.push_back(message.getID().str()); }
    void addObserver(IObserver* observer) override { observers.push_back(observer); }
    void removeObserver(IObserver* observer) override { std::erase(observers, observer); }
    void signal(IMessage& message) override
    {
        // Walks a copy of the list, because an observer may add or remove observers while it is
        // being told, which would invalidate the iteration over the original.
        for (IObserver* observer : std::vector<IObserver*>(observers))
            observer->notify(this, message);
    }
    void deferSignal(IMessage*) override {}
};

} // namespace GuiTest
