// Drag handlers: what a view, or the model behind it, tells a drag session to do while
// something is dragged over it (idraghandler.h). DragHandler moves a drag image (a sprite) with
// the pointer, passes every step on to a child handler, and shows the drag's help page while
// context help is active; NullDragHandler refuses every drop. Subclasses add what is
// dragged and what a drop does. The session holds the handler for the length of the drag.
// Main thread only.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/zykgui/views/idraghandler.h"

#include <vector>

namespace Zyk
{

class Attributes;
struct IUrl;

class DragHandler : public Object, public IDragHandler
{
    ZYK_DECLARE_CLASS(DragHandler, Object)

    explicit DragHandler(IView* sourceView = nullptr);
    // The copy holds its own references to the sprite, the child and the dragged items.
    DragHandler(const DragHandler& other);
    // Hides the sprite before letting it go.
    ~DragHandler() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new DragHandler(*this); }

    void setSprite(IDragSprite* newSprite) { sprite = SharedPtr<IDragSprite>(newSprite); }
    IDragSprite* getSprite() const { return sprite.get(); }
    void setSpriteOffset(Point offset) { spriteOffset = offset; }
    Point getSpriteOffset() const { return spriteOffset; }
    void setChildHandler(IDragHandler* child) { childHandler = SharedPtr<IDragHandler>(child); }
    IDragHandler* getChildHandler() const { return childHandler.get(); }
    void setChildOffset(Point offset) { childOffset = offset; }
    IView* getSourceView() const { return sourceView; }
    void addItem(IUnknown* item);
    int32 countItems() const { return int32(items.size()); }
    IUnknown* getItem(int32 index) const;

    // Takes what the session drags, each item through prepareItem, then finishPrepare; true
    // when anything was taken (a drag with nothing taken is not started, or refused).
    bool prepare(IDragSession& session);
    void prepareItems(IDragSession& session);
    // Takes the files (not the sub-folders) of the folder, each through prepareItem, until
    // maximum were taken; true when any was. A url that is no folder takes nothing.
    bool prepareFolderItems(const IUrl& url, IDragSession& session, int32 maximum);

    // A new drag session of the class (the plain one for a null UID), or null.
    static SharedPtr<IDragSession> createDragSession(const UIDBytes* classID = nullptr);

    // IDragHandler
    bool dragEnter(const GUIDragEvent& event) override;
    bool dragOver(const GUIDragEvent& event) override;
    bool dragLeave(const GUIDragEvent& event) override;
    bool drop(const GUIDragEvent& event) override;
    bool afterDrop(const GUIDragEvent& event) override;
    bool hasSprite() override { return sprite != nullptr; }
    bool isNullHandler() override { return false; }

protected:
    // What the handler takes for one dragged item (the item itself by default), or null.
    virtual SharedPtr<IUnknown> prepareItem(IUnknown* item, IDragSession& session);
    // Called once the items are taken, before the drag shows.
    virtual void finishPrepare() {}
    // Describes the drag for the help page; false when there is nothing to show.
    virtual bool fillHelpInfo(Attributes&) { return false; }
    // Places the sprite at the pointer plus its offset, and shows it.
    void moveSprite(const GUIDragEvent& event);
    void hideSprite();
    void showDragHelp();

private:
    SharedPtr<IDragSprite> sprite;
    Point spriteOffset;
    SharedPtr<IDragHandler> childHandler;
    Point childOffset;
    IView* sourceView = nullptr; // not counted
    std::vector<SharedPtr<IUnknown>> items;
    int32 value = 0;
};

class NullDragHandler : public DragHandler
{
    ZYK_DECLARE_CLASS(NullDragHandler, DragHandler)

    explicit NullDragHandler(IView* sourceView = nullptr) : DragHandler(sourceView) {}
    Object* clone() const override { return new NullDragHandler(*this); }

    // Every step refuses the drop.
    bool dragEnter(const GUIDragEvent& event) override { return dragOver(event); }
    bool dragOver(const GUIDragEvent& event) override;
    bool dragLeave(const GUIDragEvent&) override { return true; }
    bool drop(const GUIDragEvent&) override { return true; }
    bool isNullHandler() override { return true; }
};

} // namespace Zyk
