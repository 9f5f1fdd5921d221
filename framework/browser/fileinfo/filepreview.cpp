/*
 * Keeps one information component on display inside a frame and builds another when the item calls
 * for a different class. setFile stores the item with its icon and title, and createView makes the
 * frame; both end in update, so they may come in either order. A release message for the item
 * shown runs back through setFile with an empty url, which leaves the frame without content.
 */
#include "framework/browser/fileinfo/filepreview.h"

#include "framework/browser/fileinfo/fileinfocomponents.h"
#include "framework/browser/fileinfo/fileinforegistry.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(FilePreviewComponent, Component)

FilePreviewComponent::FilePreviewComponent(const String& name, const CString& scope)
    : Component(name), formScope(scope.isEmpty() ? CString(FileInfoComponent::kDefaultScope) : scope)
{
    fileSystem.setObserver(this);
    fileSystem.enable(true);
}

FilePreviewComponent::~FilePreviewComponent()
{
    fileSystem.enable(false);
}

void FilePreviewComponent::setFile(const IUrl& url, IUnknown* newIcon, const String& newTitle)
{
    file.assign(url);
    icon = SharedPtr<IUnknown>(newIcon);
    title = newTitle;
    update(true);
}

IView* FilePreviewComponent::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    if (name != "FileInfoFrame")
        return Component::createView(name, data, bounds);
    SharedPtr<Control> box = createControl("Container");
    box->setName("FileInfoFrame");
    box->setRect(bounds);
    box->setAttachment(kAttachAll);
    frame = SharedPtr<View>(box.get());
    shown = nullptr; // a new frame shows a new component
    update(true);
    // This reference is the caller's. The one box holds ends with this function, and frame keeps
    // another for later updates.
    box->retain();
    return static_cast<IView*>(box.get());
}

IFileInfo* FilePreviewComponent::createFileInfo()
{
    if (file.isEmpty())
        return nullptr;
    IFileInfo* info = FileInfoRegistry::instance().createFileInfo(file);
    if (!info)
        return nullptr;
    info->setData(icon.get(), title);
    // The scope is set here because update asks for the "FileInfo" view right after it takes the
    // new component.
    if (auto* component = unknown_cast<FileInfoComponent>(info))
        component->setFormScope(formScope);
    return info;
}

bool FilePreviewComponent::reuseFileInfo(IFileInfo& info)
{
    // The call to setFile is both the test and the change: a refusal makes update fall back to the
    // component it has just made.
    if (file.isEmpty() || !info.setFile(file))
        return false;
    info.setData(icon.get(), title);
    return true;
}

void FilePreviewComponent::update(bool force)
{
    if (!frame)
        return;
    // The registry decides the kind; a component of that kind already shown takes the item, so
    // its view stays and only its parameters change.
    auto made = SharedPtr<IFileInfo>::adopt(createFileInfo());
    Object* madeObject = made ? Object::castFrom(made.get()) : nullptr;
    Object* shownObject = shown ? Object::castFrom(shown.get()) : nullptr;
    const bool sameKind =
        madeObject && shownObject && &madeObject->getMetaClass() == &shownObject->getMetaClass();
    // sameKind comes first because it proves that shown is not null. On reuse the new component
    // has served to find the class and is released when update returns. Going from one preset to
    // another keeps the view as long as the shown component is idle and accepts the new url.
    if (!sameKind || shown->isBusy() || !reuseFileInfo(*shown))
    {
        // The old view leaves the frame before its component is let go by the next assignment.
        frame->removeAllChildren();
        shown = made;
        if (auto* component = shown ? unknown_cast<FileInfoComponent>(shown.get()) : nullptr)
        {
            // The content is placed relative to the frame, so a frame at 200, 50 that is 300 by
            // 120 gives the area 0, 0, 300, 120.
            const Rect area{0, 0, frame->getRect().getWidth(), frame->getRect().getHeight()};
            auto view = SharedPtr<IView>::adopt(component->createView("FileInfo", Variant(), area));
            if (View* content = View::fromIView(view.get()))
            {
                content->setRect(area);
                content->setAttachment(kAttachAll);
                frame->addChild(content);
            }
        }
    }
    frame->invalidate();
    onFileInfoChanged(shown.get(), force);
}

void FilePreviewComponent::releaseFile(const IUrl& url)
{
    if (file.isEmpty() || !file.isEqualUrl(url, true))
        return;
    setFile(Url(), nullptr, String());
}

void FilePreviewComponent::notify(ISubject* subject, IMessage& message)
{
    if (message.getID() == CString("ReleaseFile"))
    {
        // The message ends here even when its argument is no url; the base class does not see it.
        if (UnknownPtr<IUrl> url{message.getArg(0).getObject()})
            releaseFile(*url.get());
        return;
    }
    Component::notify(subject, message);
}

} // namespace Zyk
