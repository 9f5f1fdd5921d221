/*
 * Collects the dragged items before a drag and then reacts to each of its steps. prepare fills the
 * item list through prepareItem, which subclasses override to convert or reject an item. During
 * the drag, each step goes to the child handler first and then to this handler's own sprite. The
 * flag callingChild is shared by all handlers, so that in a chain of them only the outermost asks
 * for the help page on entering.
 */
#include "framework/components/gui/draghandler.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/views/contexthelp.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(DragHandler, Object)
ZYK_DEFINE_CLASS(NullDragHandler, DragHandler)

namespace
{

// A touch drag keeps the image this far above the finger.
constexpr Point kTouchSpriteOffset{0, -60};

// Set while a child handler is called, so that a nested handler does not show the help page
// again within the same step.
bool callingChild = false;

// Restores the earlier flag instead of clearing it. In a chain A, B, C the flag is still true
// after B's call to C returns, since A's call to B is still running.
class ChildCall
{
public:
    ChildCall() : previous(callingChild) { callingChild = true; }
    ~ChildCall() { callingChild = previous; }

private:
    bool previous;
};

} // namespace

DragHandler::DragHandler(IView* sourceView) : sourceView(sourceView) {}

// The copy points at the same sprite, child and item objects; they are not duplicated.
DragHandler::DragHandler(const DragHandler& other)
    : Object(other), sprite(other.sprite), spriteOffset(other.spriteOffset), childHandler(other.childHandler),
      childOffset(other.childOffset), sourceView(other.sourceView), items(other.items), value(other.value)
{
}

DragHandler::~DragHandler()
{
    hideSprite();
}

tresult DragHandler::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IDragHandler, iid, object)
    return Object::queryInterface(iid, object);
}

void DragHandler::addItem(IUnknown* item)
{
    // Null is never stored, so a null from getItem means an index out of range.
    if (item)
        items.emplace_back(item);
}

IUnknown* DragHandler::getItem(int32 index) const
{
    return index >= 0 && index < countItems() ? items[size_t(index)].get() : nullptr;
}

bool DragHandler::prepare(IDragSession& session)
{
    prepareItems(session);
    // Runs even when no item was taken. The list is tested afterwards, so items added here or
    // earlier through addItem count as well.
    finishPrepare();
    return !items.empty();
}

void DragHandler::prepareItems(IDragSession& session)
{
    for (int32 i = 0; i < session.countItems(); ++i)
        if (SharedPtr<IUnknown> taken = prepareItem(session.getItem(i), session))
            items.push_back(std::move(taken));
}

bool DragHandler::prepareFolderItems(const IUrl& url, IDragSession& session, int32 maximum)
{
    if (url.getType() != IUrl::kFolder)
        return false;
    IFileIterator* iterator = nullptr;
    if (GetFileSystem().newIterator(iterator, NativeUrl(url)) != kResultOk || !iterator)
        return false;
    // Takes over the reference that newIterator handed out, so each return below releases it.
    auto held = SharedPtr<IFileIterator>::adopt(iterator);
    int32 added = 0;
    const char* name = nullptr;
    int32 type = 0;
    // Only accepted files count towards maximum: with a maximum of 2 and the first file rejected,
    // the second and third are taken.
    while (added < maximum && iterator->next(name, type) == kResultOk)
    {
        if (type != IFileIterator::kFileEntry)
            continue;
        auto file = SharedPtr<Url>::adopt(new Url(url));
        file->descend(String::fromUTF8(name), IUrl::kFile);
        // file lets go of its reference at the end of each pass, so what prepareItem returns must
        // hold its own, as the default one does.
        if (SharedPtr<IUnknown> taken = prepareItem(static_cast<IUrl*>(file.get()), session))
        {
            items.push_back(std::move(taken));
            ++added;
        }
    }
    return added > 0;
}

SharedPtr<IUnknown> DragHandler::prepareItem(IUnknown* item, IDragSession&)
{
    return SharedPtr<IUnknown>(item);
}

SharedPtr<IDragSession> DragHandler::createDragSession(const UIDBytes* classID)
{
    void* object = nullptr;
    if (GetPlugInManager().createInstance(classID ? *classID : kDragSessionClassID, IDragSession::iid,
                                          &object) != kResultOk ||
        !object)
        return nullptr;
    // createInstance already counted a reference for the caller; adopt takes it without adding
    // another.
    return SharedPtr<IDragSession>::adopt(static_cast<IDragSession*>(object));
}

void DragHandler::moveSprite(const GUIDragEvent& event)
{
    if (!sprite)
        return;
    // Moved before it is shown, so it does not appear at its old place first. With the touch
    // offset, a pointer at (200, 300) puts the sprite at (200, 240).
    sprite->moveTo({event.where.x + spriteOffset.x, event.where.y + spriteOffset.y}, true);
    sprite->show(true);
}

void DragHandler::hideSprite()
{
    if (sprite)
        sprite->hide(true);
}

void DragHandler::showDragHelp()
{
    IContextHelp& help = GetContextHelp();
    if (!help.isHelpActive())
        return;
    auto info = SharedPtr<Attributes>::adopt(new Attributes);
    if (fillHelpInfo(*info))
        help.showHelp(static_cast<IObject*>(info.get()));
}

bool DragHandler::dragEnter(const GUIDragEvent& event)
{
    if (!callingChild)
        showDragHelp();
    // The local pointer keeps the child alive even if the call replaces the child handler.
    if (SharedPtr<IDragHandler> child = childHandler)
    {
        ChildCall call;
        child->dragEnter(event);
    }
    // Set before moveSprite, so the first placement is already above the finger. It replaces an
    // offset given through setSpriteOffset and stays for the steps that follow.
    if (event.session && event.session->getInputKind() == IDragSession::kTouchInput)
        spriteOffset = kTouchSpriteOffset;
    moveSprite(event);
    return true;
}

bool DragHandler::dragOver(const GUIDragEvent& event)
{
    if (SharedPtr<IDragHandler> child = childHandler)
    {
        GUIDragEvent moved = event;
        // Only the child sees the shifted point: (100, 50) with a child offset of (10, 20) reaches
        // it as (110, 70), while the sprite below follows the original event.
        moved.where = {event.where.x + childOffset.x, event.where.y + childOffset.y};
        child->dragOver(moved);
    }
    moveSprite(event);
    return true;
}

bool DragHandler::dragLeave(const GUIDragEvent& event)
{
    GetContextHelp().showHelp(nullptr);
    if (SharedPtr<IDragHandler> child = childHandler)
        child->dragLeave(event);
    // Hidden but kept, so entering again shows it through moveSprite.
    hideSprite();
    return true;
}

bool DragHandler::drop(const GUIDragEvent& event)
{
    GetContextHelp().showHelp(nullptr);
    // The child's answer is ignored; this handler reports true either way.
    if (SharedPtr<IDragHandler> child = childHandler)
        child->drop(event);
    hideSprite();
    return true;
}

bool DragHandler::afterDrop(const GUIDragEvent& event)
{
    if (SharedPtr<IDragHandler> child = childHandler)
        child->afterDrop(event);
    return true;
}

bool NullDragHandler::dragOver(const GUIDragEvent& event)
{
    // dragEnter comes here too, so the refusal stands from the first step. The base is not called,
    // so neither a sprite nor a child takes part.
    if (event.session)
        event.session->setResult(IDragSession::kDropNone);
    return true;
}

} // namespace Zyk
