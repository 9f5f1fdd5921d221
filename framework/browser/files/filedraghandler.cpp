/*
 * Decides whether dropping the dragged urls copies or moves them, and carries that out as one file
 * operation. prepare has to succeed first, as it fills the item list and settles whether moving is
 * possible. In each step the base class looks for a target and consults acceptsTarget; dragOver or
 * drop then reads that target through decideResult and ends the step. A step for which no target
 * was found therefore gives no drop.
 */
#include "framework/browser/files/filedraghandler.h"

#include "framework/browser/files/fileoperation.h"
#include "framework/browser/files/fileoperationtexts.h"
#include "framework/browser/files/volumeinfo.h"
#include "framework/browser/nodes/filenodes.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/text/localstring.h"
#include "framework/module/tasks/filetask.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/view.h"

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("FileDraghandler")
static LocalString kCopy("Copy");
static LocalString kCopyTo("Copy to \"%(1)\"");
static LocalString kMove("Move");
static LocalString kMoveTo("Move to \"%(1)\"");
ZYK_END_LOCAL_STRINGS

ZYK_DEFINE_CLASS_ABSTRACT(FileDraghandler, FileDraghandlerBase)

namespace
{

// folder lies at or below ancestor.
bool isInside(const Url& folder, const Url& ancestor)
{
    Url up(folder);
    // The folder itself is compared before the first ascent, so equal urls count as inside. For
    // /a/b/c and the ancestor /a the loop compares /a/b/c, /a/b and /a, then returns true; with /x
    // it runs up to the root and returns false.
    for (;;)
    {
        if (up.isEqualUrl(ancestor, false))
            return true;
        if (up.isRootPath() || !up.ascend())
            return false;
    }
}

} // namespace

bool FileDraghandler::prepare(IUnknown* data)
{
    UnknownPtr<IDragSession> session{data};
    for (int32 i = 0; session && i < session->countItems(); ++i)
    {
        UnknownPtr<IUrl> url{session->getItem(i)};
        if (!url || url->isEmpty() || !(url->isNativePath() || hasPackageOption(*url.get())))
            continue;
        Url item(*url.get());
        // An item the session offers twice is kept once, so the operation does not get it a second
        // time.
        bool known = false;
        for (const Url& each : urls)
            known |= each.isEqualUrl(item, false);
        if (known)
            continue;
        // One protected item rules out moving for the whole drag, since a drop treats the items
        // alike. Nothing here sets the flag back to true.
        if (movable && isWriteProtected(item))
            movable = false;
        urls.push_back(std::move(item));
    }
    return !urls.empty();
}

bool FileDraghandler::acceptsTarget(const Url& folder) const
{
    if (!FileDraghandlerBase::acceptsTarget(folder))
        return false;
    // A single unfit item refuses the folder for the entire drag. With /a/x.wav and /b/y.wav
    // dragged together, neither /a nor /b is accepted.
    for (const Url& item : urls)
    {
        Url parent(item);
        // ascend turns the copy into the parent; an item that has no parent cannot be dropped
        // anywhere.
        if (!parent.ascend() || parent.isEqualUrl(folder, false))
            return false;
        if (item.getType() == IUrl::kFolder && isInside(folder, item))
            return false;
    }
    return true;
}

int32 FileDraghandler::decideResult(int32 keys) const
{
    if (!hasTargetOfStep() || urls.empty())
        return IDragSession::kDropNone;
    if (!movable)
        return IDragSession::kDropCopy;
    // The default moves within a volume and copies across; the keys turn it round.
    const bool sameVolume = isSameVolume(getTargetFolder(), urls.front());
    // Either key is enough, and holding both still turns the default round once.
    const bool toggled = (keys & kToggleKeys) != 0;
    // Within one volume and without a key the two values differ, which gives a move; a key makes
    // them equal and gives a copy. Across volumes no key means both are false, so it copies, and a
    // key makes it move. The first item stands for all when volumes are compared.
    return toggled == sameVolume ? IDragSession::kDropCopy : IDragSession::kDropMove;
}

String FileDraghandler::getTargetText(int32 keys) const
{
    switch (decideResult(keys))
    {
    case IDragSession::kDropCopy:
        return formatTargetText(kCopyTo.getText());
    case IDragSession::kDropMove:
        return formatTargetText(kMoveTo.getText());
    default:
        return String();
    }
}

std::vector<FileDraghandler::Hint> FileDraghandler::getHints() const
{
    if (!movable)
        return {{0, kCopy.getText()}};
    // Across volumes the default copies.
    const bool copyByDefault =
        !getTargetFolder().isEmpty() && !urls.empty() && !isSameVolume(getTargetFolder(), urls.front());
    const String& byDefault = copyByDefault ? kCopy.getText() : kMove.getText();
    const String& turned = copyByDefault ? kMove.getText() : kCopy.getText();
    return {{0, byDefault}, {kCommandKey, turned}, {kShiftKey, turned}};
}

bool FileDraghandler::dragOver(const GUIDragEvent& event)
{
    // The result must be taken before endStep, which clears the flag decideResult looks at.
    const int32 result = decideResult(event.keys);
    // Each step names its target anew: a row that takes nothing leaves none.
    endStep();
    if (event.session)
        event.session->setResult(result);
    DragHandler::dragOver(event);
    return result != IDragSession::kDropNone;
}

bool FileDraghandler::drop(const GUIDragEvent& event)
{
    const int32 result = decideResult(event.keys);
    // endStep resets the flag but not the folder, so getTargetFolder still names the destination
    // below.
    endStep();
    DragHandler::drop(event);
    if (result == IDragSession::kDropNone)
        return false;
    const bool move = result == IDragSession::kDropMove;
    auto files =
        makeShared<FileOperation>(move ? FileOperation::kMove : FileOperation::kCopy, getTargetFolder());
    for (const Url& item : urls)
        files->addFile(item);
    const bool succeeded =
        files->run(move ? FileOperationTexts::movingFiles() : FileOperationTexts::copyingFiles());
    files->reportResult(succeeded);
    // Files are offered to the target node after complete success, not after a run that failed
    // part of the way.
    if (succeeded)
        offerToTarget(getDestinations(*files));
    return succeeded;
}

} // namespace Zyk
