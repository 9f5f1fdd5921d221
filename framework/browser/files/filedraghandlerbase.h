// FileDraghandlerBase: what the drag handlers of a file browser share (the file drag handler,
// which copies or moves files, and the export drag handler, which writes objects as files): the
// folder a drag over the browser would drop into. The browser's item view asks the handler on
// every step (the handler is the finder of the view's drop helper): a folder row takes the drop
// itself; a file row, when the handler tries ancestors, hands it to the nearest folder above it,
// which is then framed; the empty area below the rows drops into the folder the browser shows,
// and the whole view is framed.
//
// The handler is made by a folder node or by the browser when a drag comes over it (attach),
// and the drag session holds it for the length of the drag. It keeps the view's drop helper
// and takes its finder back when it goes. Main thread only.
#pragma once

#include "framework/components/gui/draghandler.h"
#include "framework/core/files/url.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zyktext/string.h"

#include <vector>

namespace Zyk
{

class Browser;
class BrowserNode;
class DirectoryNode;

class FileDraghandlerBase : public DragHandler, public IDropTargetFinder
{
    ZYK_DECLARE_CLASS(FileDraghandlerBase, DragHandler)

    enum Flags : int32
    {
        // A row that is no folder (a file) hands the drop to the nearest ancestor that takes it;
        // a folder that refuses the drop keeps it refused.
        kTryAncestors = 1 << 0
    };

    // view: the browser's item view the drag is over (its drop helper then asks this handler
    // where the drop lands); browser: the browser of the folders (not counted).
    explicit FileDraghandlerBase(IView* view = nullptr, Browser* browser = nullptr, int32 flags = 0);
    FileDraghandlerBase(const FileDraghandlerBase& other) = default;
    ~FileDraghandlerBase() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(DragHandler)

    // The handler of the session when it is one of these, else a new file drag handler or, when
    // that takes nothing, a new export drag handler, attached to the session; null when neither
    // takes the dragged data. An existing handler gains the flags and the view.
    static FileDraghandlerBase* attach(IDragSession& session, IUnknown* data, IView* view, Browser* browser,
                                       int32 flags);

    // IDropTargetFinder: the folder under the position (or above it, or the shown folder) becomes
    // the target of this step; false, and no target, when none takes the drop.
    bool findDropTarget(ItemIndex& position, int32& dropMode) override;

    // Makes node's folder the drop target of this step; false, and no target, when it takes none.
    bool setTarget(BrowserNode& node);
    // The folder the node would take the drop into; empty when it takes none.
    virtual Url getTargetFolder(BrowserNode& node) const;
    const Url& getTargetFolder() const { return targetFolder; }
    DirectoryNode* getTargetNode() const { return targetNode.get(); }
    bool hasTargetOfStep() const { return targetOfStep; }
    // The template with %(1) replaced by the target folder's name with extension.
    String formatTargetText(const String& format) const;
    // After a drop: the files written are given to the target node's data target, without a
    // session and at no row, so a node that keeps a list of its own may take them in.
    virtual void offerToTarget(const std::vector<Url>& written);

    // A folder that may take dropped files: a local folder this user may write into.
    static bool isDropFolder(const Url& folder);

    bool dragLeave(const GUIDragEvent& event) override;

protected:
    // Whether the folder of a folder node may take this drag (beyond being a drop folder).
    virtual bool acceptsTarget(const Url& folder) const;
    // The step is over: the next one names its target anew.
    void endStep() { targetOfStep = false; }

private:
    Browser* browser; // not counted
    SharedPtr<IItemDropHelper> dropHelper;
    int32 flags;
    Url targetFolder;
    SharedPtr<DirectoryNode> targetNode;
    bool targetOfStep = false; // a folder took the step now under way

    void useView(IView* view);
    void clearTarget();
};

} // namespace Zyk
