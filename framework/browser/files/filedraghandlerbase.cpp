/*
 * Finds and remembers the folder that a drag over the browser would drop into. attach gives the
 * session one handler, trying files before exports, and later calls reuse it. The view's drop
 * helper calls findDropTarget, which goes through setTarget to store the folder, its node and the
 * flag of the step together. The derived handlers read these in dragOver and drop and then end the
 * step, so the search has to run before them each time. After a drop, offerToTarget passes the
 * written files to the node.
 */
#include "framework/browser/files/filedraghandlerbase.h"

#include "framework/browser/browser.h"
#include "framework/browser/browsermodels.h"
#include "framework/browser/files/filedraghandler.h"
#include "framework/browser/files/fileexportdraghandler.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/browser/nodes/filenodes.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/module/tasks/filetask.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT(FileDraghandlerBase, DragHandler)

FileDraghandlerBase::FileDraghandlerBase(IView* view, Browser* browser, int32 flags)
    : DragHandler(view), browser(browser), flags(flags)
{
    useView(view);
}

FileDraghandlerBase::~FileDraghandlerBase()
{
    // The helper is shared and may outlive this handler, so it must not keep pointing to it.
    if (dropHelper)
        dropHelper->forgetFinder(this);
}

tresult FileDraghandlerBase::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IDropTargetFinder, iid, object)
    return DragHandler::queryInterface(iid, object);
}

void FileDraghandlerBase::useView(IView* view)
{
    UnknownPtr<IItemView> items{view};
    // A view that is no item view, or a handler without a browser, leaves the present helper in
    // place.
    if (!items || !browser)
        return;
    // The old helper lets go before it is replaced; otherwise two helpers could name this handler
    // as their finder.
    if (dropHelper)
        dropHelper->forgetFinder(this);
    dropHelper =
        SharedPtr<IItemDropHelper>::adopt(items->createDropHelper(ItemDropHelperModes::kFindTarget, this));
}

FileDraghandlerBase* FileDraghandlerBase::attach(IDragSession& session, IUnknown* data, IView* view,
                                                 Browser* browser, int32 flags)
{
    // One handler for the whole drag: the dragged items are read once.
    if (auto* handler = unknown_cast<FileDraghandlerBase>(session.getDragHandler()))
    {
        // Flags are added and not taken away, so once one caller asks for ancestors the rest of
        // the drag tries them.
        handler->flags |= flags;
        // The drag may have left the view, which then forgot the finder.
        handler->useView(view);
        return handler;
    }
    // Files are copied or moved; what is no file but can be written as one is exported.
    SharedPtr<FileDraghandlerBase> made;
    // The handler that finds nothing to take is freed at the end of this if statement, while made
    // keeps the one that succeeded.
    if (auto files = SharedPtr<FileDraghandler>::adopt(new FileDraghandler(view, browser, flags));
        files->prepare(data))
        made = files;
    else if (auto exports =
                 SharedPtr<FileExportDraghandler>::adopt(new FileExportDraghandler(view, browser, flags));
             exports->prepare(data))
        made = exports;
    if (!made)
        return nullptr;
    // From here the session keeps the handler alive. The pointer returned carries no reference for
    // the caller.
    session.setDragHandler(made.get());
    return made.get();
}

bool FileDraghandlerBase::findDropTarget(ItemIndex& position, int32& dropMode)
{
    // Clearing first means that every return of false leaves no target from an earlier step.
    clearTarget();
    if (!browser)
        return false;
    // A row of the list names its node through the list's model, a tree item through the tree's.
    BrowserNode* node = position.kind == ItemIndex::kRow ? browser->getListModel().nodeOf(position)
                                                         : browser->getTreeModel().nodeOf(position);
    // Remembered now because node is replaced by the shown root when the position names no item,
    // and the two cases are reported differently below.
    const bool overItem = node != nullptr;
    if (!node)
        node = browser->getCurrentRoot();
    // Without kTryAncestors the loop ends after the first node. With it, a file in the folder
    // Loops fails in setTarget, is no folder, and passes the drop on to Loops; if Loops refuses as
    // well, the search stops there.
    for (BrowserNode* each = node; each; each = (flags & kTryAncestors) ? each->getParent() : nullptr)
    {
        if (!setTarget(*each))
        {
            // A folder that refuses the drop (the dragged folder itself, the one that holds
            // it, one inside it) refuses it for good: its parent is not what the user pointed at.
            if (each->isFolder())
                break;
            continue;
        }
        // The position is handed back to the view. The empty area becomes a drop on the whole
        // view, an ancestor is named by its own item, and a node that takes the drop itself leaves
        // the position as it came.
        if (!overItem)
        {
            position = ItemIndex{};
            dropMode = ItemDropModes::kDropOnView;
        }
        else if (each != node)
        {
            position = ItemIndex{};
            position.kind = ItemIndex::kNode;
            position.object = browserItemOf(each);
        }
        return true;
    }
    return false;
}

bool FileDraghandlerBase::setTarget(BrowserNode& node)
{
    Url folder = getTargetFolder(node);
    // The flag is read before the folder is moved away. A refusal stores an empty url and a null
    // node, so the three members stay in agreement.
    targetOfStep = !folder.isEmpty();
    targetFolder = std::move(folder);
    targetNode = SharedPtr<DirectoryNode>(
        targetOfStep ? unknown_cast<DirectoryNode>(static_cast<IBrowserNode*>(&node)) : nullptr);
    return targetOfStep;
}

void FileDraghandlerBase::clearTarget()
{
    targetOfStep = false;
    targetFolder = Url();
    targetNode = nullptr;
}

Url FileDraghandlerBase::getTargetFolder(BrowserNode& node) const
{
    auto* folderNode = unknown_cast<DirectoryNode>(static_cast<IBrowserNode*>(&node));
    Url folder;
    // getUrl fills folder before acceptsTarget sees it. That call is virtual, which lets a derived
    // handler refuse further folders without changing the search.
    if (!folderNode || !folderNode->getUrl(folder) || !acceptsTarget(folder))
        return Url();
    return folder;
}

bool FileDraghandlerBase::acceptsTarget(const Url& folder) const
{
    return isDropFolder(folder);
}

bool FileDraghandlerBase::isDropFolder(const Url& folder)
{
    return !folder.isEmpty() && folder.getType() == IUrl::kFolder && folder.isNativePath() &&
           !isWriteProtected(folder);
}

String FileDraghandlerBase::formatTargetText(const String& format) const
{
    return formatWithItemName(format, targetFolder);
}

void FileDraghandlerBase::offerToTarget(const std::vector<Url>& written)
{
    if (!targetNode || written.empty())
        return;
    auto list = makeShared<UnknownList>();
    // The urls are copied into objects of their own, since written belongs to the caller.
    for (const Url& each : written)
        list->add(static_cast<IUrl*>(new Url(each)), false);
    DataTargetIndex nowhere;
    static_cast<IDataTarget*>(targetNode.get())
        ->insertData(static_cast<IUnknownList*>(list.get()), nullptr, nowhere);
}

bool FileDraghandlerBase::dragLeave(const GUIDragEvent& event)
{
    // A drop that follows without a new search finds no target. The folder itself stays stored
    // until the next search clears it.
    endStep();
    return DragHandler::dragLeave(event);
}

} // namespace Zyk
