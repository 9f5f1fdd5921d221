/*
 * Collects the hits of a running search into one flat list in which each category row is followed
 * by its hits. beginSearch empties the list and keeps the provider, addResults then filters,
 * describes and files the hits, and endSearch lets the provider go. The category rows sit both in
 * the list model and in categories, and the order of categories decides where a hit is inserted,
 * so the two must change together. "Show in Context" works back from an ItemIndex to a row and
 * acts on hit rows only.
 */
#include "framework/browser/search/searchresultlist.h"

#include "framework/core/containers/unknownlist.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "framework/module/urlfilter.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(SearchResultNode, BrowserNode)
ZYK_DEFINE_CLASS(ResultCategoryNode, ListViewItem)
ZYK_DEFINE_CLASS_ABSTRACT(SearchResultList, ListViewModel)

ZYK_BEGIN_LOCAL_STRINGS("Search")
static const LocalString kShowInContext("Show in Context");
static const LocalString kFolders("Folders");
ZYK_END_LOCAL_STRINGS

namespace
{

// The menu entry and interpretCommand must use the same pair of names, or a chosen entry would
// fall through to ListViewModel.
constexpr const char* kSearchCategory = "Search";
constexpr const char* kShowResultCommand = "Show Result in Context";

} // namespace

//------------------------------------------------------------------------------------------------
// SearchResultNode
//------------------------------------------------------------------------------------------------

SearchResultNode::SearchResultNode(const Url& url) : url(url)
{
    String name;
    url.getName(name, true);
    setTitle(name);
}

Image* SearchResultNode::getIcon() const
{
    return resultIcon ? resultIcon.get() : BrowserNode::getIcon();
}

int32 SearchResultNode::compare(const Object& other) const
{
    if (!other.isKindOf(kClass))
        return BrowserNode::compare(other);
    return category.compare(static_cast<const SearchResultNode&>(other).category, false);
}

//------------------------------------------------------------------------------------------------
// SearchResultList
//------------------------------------------------------------------------------------------------

SearchResultList::SearchResultList()
{
    // The array keeps the reference that new gives in addResult, so its removeAll releases the
    // rows.
    categories.setOwnsObjects(true);
    if (IColumnHeaderList* columns = getColumns())
    {
        columns->addColumn(kIconColumnWidth, "", "icon", 0);
        columns->addColumn(kTitleColumnWidth, "", "title", 0);
    }
}

tresult SearchResultList::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ISearchResultViewer, iid, object)
    return ListViewModel::queryInterface(iid, object);
}

bool SearchResultList::isViewFocused()
{
    // Without a view, or with a view outside a window, the answer is false.
    View* view = View::fromIView(UnknownPtr<IView>(itemView).get());
    Window* window = view ? view->getWindow() : nullptr;
    return window && window->getFocusView() == view;
}

IView* SearchResultList::createView(const CString& name, const Variant&)
{
    (void)name;
    SharedPtr<Control> control = createControl("ListView");
    if (!control)
        return nullptr;
    // The model is set while control still holds the view; detach then passes that reference to
    // the caller.
    static_cast<ListView*>(control.get())->setModel(this);
    return static_cast<IView*>(static_cast<View*>(control.detach()));
}

void SearchResultList::beginSearch(ISearchDescription&, ISearchProvider* newProvider)
{
    // Both stores are emptied before "changed" goes out, so a view that reads the model in
    // response finds no old hits.
    removeAll();
    categories.removeAll();
    Message changed("changed");
    signal(changed);
    provider = SharedPtr<ISearchProvider>(newProvider);
}

void SearchResultList::endSearch(bool)
{
    provider = nullptr;
}

ResultCategoryNode* SearchResultList::findCategory(const String& category) const
{
    for (Object* row : categories)
        if (static_cast<ResultCategoryNode*>(row)->getTitle().compare(category, false) == 0)
            return static_cast<ResultCategoryNode*>(row);
    return nullptr;
}

void SearchResultList::describeCategory(SearchResultNode& node, const IUrl& url)
{
    if (url.getType() == IUrl::kFolder)
    {
        node.setCategory(kFolders.getText());
        return;
    }
    // The registry's description wins, then the file type's own, then the bare extension. A "wav"
    // registered as "Wave Audio" is filed under "Wave Audio"; with no description in either place
    // it is filed under "wav".
    const FileType& type = url.getFileType();
    MutableCString extension(type.getExtension(), kEncodingUTF8);
    const FileTypeInfo* known =
        extension.isEmpty() ? nullptr : GetFileTypeRegistry().findByExtension(extension.str());
    if (known && *known->description)
        node.setCategory(String(known->description));
    else if (!type.getDescription().isEmpty())
        node.setCategory(type.getDescription());
    else
        node.setCategory(type.getExtension());
}

void SearchResultList::addResult(IUnknown* result)
{
    UnknownPtr<IUrl> url{result};
    if (!url)
        return;
    // The filter runs before a node or category is made, so a rejected hit cannot leave a category
    // row without hits.
    if (provider)
        if (IUrlFilter* filter = provider->getResultFilter(); filter && !filter->matches(url.get()))
            return;
    auto node = SharedPtr<SearchResultNode>::adopt(new SearchResultNode(Url(*url.get())));
    if (provider)
    {
        // describeResult may write the category straight into the node and hands over a reference
        // to its icon; setResultIcon takes its own before the temporary releases that one.
        node->setResultIcon(
            SharedPtr<Image>::adopt(
                provider->describeResult(static_cast<IBrowserNode*>(node.get()), node->getCategory(), result))
                .get());
        // A category named by the provider stands; the file type decides only when it left the
        // text empty.
        if (node->getCategory().isEmpty())
            describeCategory(*node, *url.get());
    }
    node->setFlags(url->isNativePath()
                       ? (SearchResultNode::kShowInFileManager | SearchResultNode::kShellAlternative)
                       : 0);

    ResultCategoryNode* category = findCategory(node->getCategory());
    if (!category)
    {
        category = new ResultCategoryNode(node->getCategory());
        categories.add(category);
        addItem(category);
    }
    // A hit goes just before the next category's row, which is the end of its own group. With rows
    // Folders, a, b, Audio, c, a new folder hit gets position 3 and Audio moves to 4. The last
    // category has no successor, so -1 asks for the end of the list.
    const int32 next = categories.index(category) + 1;
    const int32 position =
        next < categories.count() ? getIndex(static_cast<ListViewItem*>(categories.at(next))) : -1;
    insertItem(position, node.get());
}

void SearchResultList::addResults(IUnknownList& results)
{
    auto iterator = SharedPtr<IUnknownIterator>::adopt(results.createIterator());
    while (iterator && !iterator->done())
        addResult(iterator->nextUnknown());
    // Sent once per batch after the loop, however many hits were added.
    Message added("itemAdded", Variant(int32(0)));
    signal(added);
    // The view repaints on "changed" only: without it the hits stayed unpainted until something
    // else repainted the window.
    Message changed("changed");
    signal(changed);
}

int32 SearchResultList::rowOf(const ItemIndex& index)
{
    // A row index is already the answer; other kinds are resolved to their item first. The result
    // is -1 when there is no item, which the callers pass to getItemAt and then check for null.
    if (index.kind == ItemIndex::kRow)
        return index.position;
    ListViewItem* row = resolveItem(index);
    return row ? getIndex(row) : -1;
}

bool SearchResultList::showResultInContext(int32 row, bool checkOnly)
{
    ListViewItem* item = getItemAt(row);
    if (!item || !item->isKindOf(SearchResultNode::kClass))
        return false;
    const bool shown = showUrlInContext(static_cast<SearchResultNode*>(item)->getUrl(), checkOnly);
    // A check-only call merely asks whether the hit could be shown, so it must not close the
    // viewer.
    if (shown && !checkOnly)
    {
        Message close("closeViewer");
        signal(close);
    }
    return shown;
}

bool SearchResultList::drawCell(const ItemIndex& index, int32 column, const ItemDrawInfo& info)
{
    ListViewItem* item = resolveItem(index);
    MutableCString columnID;
    if (item && item->isKindOf(ResultCategoryNode::kClass) && getColumnType(columnID, column) == kTitleColumn)
    {
        // info is const and shared with the other cells, so the bold bit goes into a copy; the
        // other style bits stay.
        ItemDrawInfo bold = info;
        bold.font.style |= Font::kBold;
        ItemModelPainter::drawTitle(bold, item->getTitle(), true);
        return true;
    }
    return ListViewModel::drawCell(index, column, info);
}

bool SearchResultList::appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemView*)
{
    ListViewItem* item = getItemAt(rowOf(index));
    if (!item || !item->isKindOf(SearchResultNode::kClass))
        return false;
    menu.addCommandItem(kShowInContext.getText().getChars(), kSearchCategory, kShowResultCommand, nullptr);
    auto* node = static_cast<SearchResultNode*>(item);
    ObjectArray selection;
    selection.setOwnsObjects(true);
    // The owning array releases its elements when it goes out of scope; this extra reference
    // balances that, so the node stays in the list.
    node->retain();
    selection.add(node);
    node->appendContextMenu(menu, &selection);
    return true;
}

bool SearchResultList::interpretCommand(const CommandMsg& command, const ItemIndex& index,
                                        IItemView* selection)
{
    // For a check-only command the result tells whether the entry can be used on this row.
    if (command.category == CString(kSearchCategory) && command.name == CString(kShowResultCommand))
        return showResultInContext(rowOf(index), command.checkOnly());
    return ListViewModel::interpretCommand(command, index, selection);
}

} // namespace Zyk
