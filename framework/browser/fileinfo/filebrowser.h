// FileBrowser: the browser specialised for the file system. It shows file-system nodes (files,
// folders, packages, volumes) in the form "Zyk/FileBrowser", describes the focused item in its
// preview (a FilePreviewComponent child named "Preview", offered to the form as the object
// "Preview"), keeps its tree in step with the file-system signals ("FileCreated" lists the
// folder that got the item again, "FileRemoved" takes the item's node out) and finds the node
// that shows a URL. A folder dropped onto its tabs opens in a new tab. Files and exportable objects dragged
// over it go through a file drag handler, which finds the folder they drop into: the folder
// row, the folder that holds a file row, or the shown folder below the rows.
//
// Owned as a component; it owns its preview. Main thread only.
#pragma once

#include "framework/browser/browser.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/atomobserver.h"

namespace Zyk
{

class FilePreviewComponent;

class FileBrowser : public Browser
{
    ZYK_DECLARE_CLASS(FileBrowser, Browser)

    static constexpr const char* kFormName = "Zyk/FileBrowser";
    static constexpr const char* kPreviewName = "Preview";

    // preview: taken over (the caller's reference); null makes one.
    explicit FileBrowser(const String& name = String(), const String& title = String(),
                         FilePreviewComponent* preview = nullptr);
    ~FileBrowser() override;

    FilePreviewComponent& getPreview() const { return *preview; }

    // The node that shows url, looked up from the shown root (listing folders on the way).
    BrowserNode* findNodeForUrl(const IUnknown* url) override;
    // The preview shows the node's item (a node without a file: its titles as a "virtual" URL).
    void onFocusNodeChanged(BrowserNode* node) override;
    // "Preview": the preview, for the form's information frame.
    IUnknown* getObject(const CString& name) override;
    // "FileCreated" and "FileRemoved" of the file system.
    void notify(ISubject* subject, IMessage& message) override;
    // The node's own data target, else the file drag handlers (also over no node).
    bool canInsertData(BrowserNode* node, IUnknown* data, IDragSession* drag, IItemView* view) override;

private:
    FilePreviewComponent* preview; // a child
    AtomObserver fileSystem{"Zyk.FileSystem"};

    // The node that shows url below start; with expand, folders not shown yet are listed.
    BrowserNode* findNodeBelow(BrowserNode* start, const Url& url, bool expand);
};

} // namespace Zyk
