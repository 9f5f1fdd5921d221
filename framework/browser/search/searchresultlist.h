// SearchResultList: the list that shows the hits of a search on the main thread, grouped under
// a row per category (categories in the order of their first hit, hits in arrival order), with
// "Show in Context" for each hit. The browser derives it to show a hit in its tree.
// SearchResultNode is one hit, ResultCategoryNode a category's row. Main thread only.
#pragma once

#include "framework/browser/browsernode.h"
#include "framework/components/gui/listviewmodel.h"
#include "framework/core/files/url.h"
#include "framework/module/isearch.h"

namespace Zyk
{

class SearchResultNode : public BrowserNode
{
    ZYK_DECLARE_CLASS(SearchResultNode, BrowserNode)

    enum Flags : int32
    {
        kShowInFileManager = 1 << 0, // the node offers to show the file in the file manager
        kShellAlternative = 1 << 1,  // files open with the shell's alternative mode
    };

    explicit SearchResultNode(const Url& url = Url());
    SearchResultNode(const SearchResultNode& other) = default;

    const Url& getUrl() const { return url; }
    const String& getCategory() const { return category; }
    String& getCategory() { return category; }
    void setCategory(const String& text) { category = text; }
    void setResultIcon(Image* image) { resultIcon = SharedPtr<Image>(image); }
    int32 getFlags() const { return flags; }
    void setFlags(int32 value) { flags = value; }

    // The provider's icon when it gave one.
    Image* getIcon() const override;
    // By category, ignoring case.
    int32 compare(const Object& other) const override;
    Object* clone() const override { return new SearchResultNode(*this); }

private:
    Url url;
    SharedPtr<Image> resultIcon;
    String category;
    int32 flags = 0;
};

class ResultCategoryNode : public ListViewItem
{
    ZYK_DECLARE_CLASS(ResultCategoryNode, ListViewItem)

    explicit ResultCategoryNode(const String& title = String()) : ListViewItem(title) {}
    Object* clone() const override { return new ResultCategoryNode(*this); }
};

class SearchResultList : public ListViewModel, public ISearchResultViewer
{
    ZYK_DECLARE_CLASS(SearchResultList, ListViewModel)

    static constexpr int32 kIconColumnWidth = 20;
    static constexpr int32 kTitleColumnWidth = 300;

    SearchResultList();
    SearchResultList(const SearchResultList&) = delete;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(ListViewModel)
    Object* clone() const override { return nullptr; }

    // Shows the hit's location in the owner's browser; false when it cannot.
    virtual bool showUrlInContext(const IUrl& url, bool checkOnly)
    {
        (void)url;
        (void)checkOnly;
        return false;
    }
    // For a hit's row: showUrlInContext, and after a real (not check-only) success "closeViewer"
    // to the search. False for any other row.
    bool showResultInContext(int32 row, bool checkOnly);
    // The category's row, ignoring case; null when none.
    ResultCategoryNode* findCategory(const String& category) const;
    int32 countCategories() const { return categories.count(); }

    // ISearchResultViewer
    bool isViewFocused() override;
    IView* createView(const CString& name, const Variant& data) override;
    void beginSearch(ISearchDescription& description, ISearchProvider* provider) override;
    void endSearch(bool canceled) override;
    void addResults(IUnknownList& results) override;

    // ListViewModel: the category rows' titles in bold; "Show in Context" for hits.
    bool drawCell(const ItemIndex& index, int32 column, const ItemDrawInfo& info) override;
    bool appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemView* selection) override;
    bool interpretCommand(const CommandMsg& command, const ItemIndex& index, IItemView* selection) override;

private:
    SharedPtr<ISearchProvider> provider;
    ObjectArray categories; // owning, in order of creation

    int32 rowOf(const ItemIndex& index);
    void addResult(IUnknown* result);
    void describeCategory(SearchResultNode& node, const IUrl& url);
};

} // namespace Zyk
