// FilePreviewComponent: the panel beside a file browser that describes the focused item. Its
// view "FileInfoFrame" holds the "FileInfo" view of a file information component that the
// module's registry picks for the item (fileinforegistry.h); an item of the kind shown reuses
// the component shown and only updates its parameters (an item of another kind, a preset after
// a plain file, gets a component of its own kind). The preview lets an item go when the
// file system asks everybody to release it ("ReleaseFile" on "Zyk.FileSystem").
//
// Owned by its browser (a child component); it holds its frame view and the component shown.
// Main thread only.
#pragma once

#include "framework/browser/fileinfo/ifileinfo.h"
#include "framework/components/component.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/atomobserver.h"

namespace Zyk
{

class View;

class FilePreviewComponent : public Component
{
    ZYK_DECLARE_CLASS(FilePreviewComponent, Component)

    // formScope: the scope of the information forms; empty takes "Zyk".
    explicit FilePreviewComponent(const String& name = String(), const CString& formScope = CString());
    ~FilePreviewComponent() override;

    // Shows the item at url with the icon (may be null) and title the browser shows it with.
    virtual void setFile(const IUrl& url, IUnknown* icon, const String& title);
    const Url& getFile() const { return file; }
    // The component that describes the item now (not counted); null while nothing is shown.
    IFileInfo* getFileInfo() const { return shown.get(); }

    // "FileInfoFrame": the frame that holds the item's information.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    // "ReleaseFile" of the file system.
    void notify(ISubject* subject, IMessage& message) override;
    Object* clone() const override { return nullptr; }

protected:
    // A new component for the item (one reference for the caller), or null without an item.
    virtual IFileInfo* createFileInfo();
    // Whether the component shown can show the item instead.
    virtual bool reuseFileInfo(IFileInfo& info);
    virtual void onFileInfoChanged(IFileInfo* info, bool force)
    {
        (void)info;
        (void)force;
    }
    // Shows nothing when url is the item shown.
    virtual void releaseFile(const IUrl& url);

private:
    MutableCString formScope;
    SharedPtr<View> frame;
    SharedPtr<IFileInfo> shown;
    Url file;
    SharedPtr<IUnknown> icon;
    String title;
    AtomObserver fileSystem{"Zyk.FileSystem"};

    void update(bool force);
};

} // namespace Zyk
