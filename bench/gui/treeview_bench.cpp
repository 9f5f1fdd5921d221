// Expanding and drawing a tree of 10,000 nodes (100 folders of 99 items each below a hidden
// root): the tree view attaches the model, expands every folder and draws every row, a page at
// a time, in a headless window; beside it the list view draws the same 10,000 titles as flat
// rows, page by page, in the same window. Both views ask their model for each title and draw
// it with the same font. The goal is within 2 times the list.
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/windows/headlesswindow.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"
#include "platform/zyktext/string.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace Zyk;

namespace
{

constexpr int32 kFolders = 100;
constexpr int32 kItemsPerFolder = 99;
constexpr int32 kNodes = kFolders * (1 + kItemsPerFolder);
constexpr int32 kWidth = 400;
constexpr int32 kHeight = 1800; // 100 rows of 18 pixels

class Node final : public RefCounted<IUnknown>
{
public:
    explicit Node(std::string title) : title(std::move(title)) {}
    std::string title;
    std::vector<SharedPtr<IUnknown>> children;
};

// The same titles as a tree (kNode) and as flat rows in the tree's order (kRow).
class BenchModel final : public RefCounted<IItemModel>
{
public:
    SharedPtr<Node> root = makeShared<Node>("root");
    std::vector<std::string> flat;

    BenchModel()
    {
        for (int32 f = 0; f < kFolders; ++f)
        {
            auto folder = makeShared<Node>("Folder " + std::to_string(f + 1));
            flat.push_back(folder->title);
            for (int32 i = 0; i < kItemsPerFolder; ++i)
            {
                auto item = makeShared<Node>("Preset " + std::to_string(f + 1) + "." + std::to_string(i + 1));
                flat.push_back(item->title);
                folder->children.push_back(SharedPtr<IUnknown>(item.get()));
            }
            root->children.push_back(SharedPtr<IUnknown>(folder.get()));
        }
    }
    const std::string& titleOf(const ItemIndex& index) const
    {
        return index.kind == ItemIndex::kRow ? flat[size_t(index.position)]
                                             : static_cast<const Node*>(index.object)->title;
    }

    void viewAttached(IItemView*) override {}
    void viewDetached(IItemView*) override {}
    int32 countFlatItems() override { return int32(flat.size()); }
    bool getItemTitle(String& title, const ItemIndex& index) override
    {
        title = String::fromUTF8(titleOf(index).c_str());
        return true;
    }
    bool isItemEnabled(const ItemIndex&) override { return true; }
    bool openItem(const ItemIndex&) override { return false; }
    bool onColumnClick(const ItemIndex&, int32, const ColumnClick&) override { return false; }
    // The list's rows draw their title as the tree view draws a node's.
    bool drawCell(const ItemIndex& index, int32, const ItemDrawInfo& info) override
    {
        if (index.kind != ItemIndex::kRow)
            return false;
        String title;
        getItemTitle(title, index);
        const MutableCString text(title, kEncodingUTF8);
        info.graphics->drawText(info.rect, text.str(), info.font, SolidBrush{info.textColor});
        return true;
    }
    String getItemTooltip(const ItemIndex&) override { return String(); }
    IColumnHeaderList* getColumnHeaders() override { return nullptr; }
    bool getSortColumn(MutableCString&, bool&) override { return false; }
    IUnknown* getItemObject(const ItemIndex&) override { return nullptr; }
    bool appendItemMenu(IContextMenu&, const ItemIndex&, IItemView*) override { return false; }
    bool interpretCommand(const CommandMsg&, const ItemIndex&, IItemView*) override { return false; }
    bool getRootItem(ItemIndex& index) override
    {
        index.kind = ItemIndex::kNode;
        index.object = root.get();
        return true;
    }
    bool canExpandItem(const ItemIndex& index) override
    {
        return !static_cast<const Node*>(index.object)->children.empty();
    }
    bool canSelectItem(const ItemIndex&) override { return true; }
    bool getSubItems(std::vector<SharedPtr<IUnknown>>& items, const ItemIndex& parent) override
    {
        const auto& children = static_cast<const Node*>(parent.object)->children;
        items.insert(items.end(), children.begin(), children.end());
        return !children.empty();
    }
    Image* getItemIcon(const ItemIndex&) override { return nullptr; }
};

void ExpandAndDraw10000NodesTree(benchmark::State& state)
{
    auto model = makeShared<BenchModel>();
    HeadlessWindow window(kWidth, kHeight);
    auto tree = makeShared<TreeView>();
    tree->setRect({0, 0, kWidth, kHeight});
    window.setContent(tree.get());
    for (auto _ : state)
    {
        tree->setModel(model.get());
        // From the bottom up, so that each folder's row stays where it was counted.
        for (int32 row = kFolders - 1; row >= 0; --row)
            tree->expandRow(row, true);
        for (int32 top = 0; top < tree->countRows(); top += kHeight / tree->getRowHeight())
        {
            tree->scrollToRow(top);
            window.invalidateAll();
            window.render();
        }
        if (tree->countRows() != kNodes)
            state.SkipWithError("the tree did not show every node");
        tree->setModel(nullptr);
    }
}
BENCHMARK(ExpandAndDraw10000NodesTree)->Name("ExpandAndDraw10000Nodes/tree")->Unit(benchmark::kMillisecond);

void ExpandAndDraw10000NodesList(benchmark::State& state)
{
    auto model = makeShared<BenchModel>();
    HeadlessWindow window(kWidth, kHeight);
    auto list = makeShared<ListView>();
    list->setRect({0, 0, kWidth, kHeight});
    window.setContent(list.get());
    for (auto _ : state)
    {
        list->setModel(model.get());
        for (int32 top = 0; top < list->countRows(); top += kHeight / list->getRowHeight())
        {
            list->scrollToRow(top);
            window.invalidateAll();
            window.render();
        }
        if (list->countRows() != kNodes)
            state.SkipWithError("the list did not show every row");
        list->setModel(nullptr);
    }
}
BENCHMARK(ExpandAndDraw10000NodesList)->Name("ExpandAndDraw10000Nodes/list")->Unit(benchmark::kMillisecond);

} // namespace
