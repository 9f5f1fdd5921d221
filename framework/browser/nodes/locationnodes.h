// The places a file browser offers beside plain folders: the list of mounted packages
// ("package:///", one VolumeNode per package, listed anew when the package handler reports a
// change), the user's content folder (following the system's content location), the list of
// the computer's volumes ("file:///") and a volume itself, titled with its display name and
// shown with its kind's icon. The three lists are registered by name; which browser places
// them is up to the browser. Titles come from the scope "Browser".
//
// Ownership as for file nodes. Main thread only.
#pragma once

#include "framework/browser/nodes/filenodes.h"
#include "framework/core/messaging/atomobserver.h"

namespace Zyk
{

class PackageRootNode : public NamedDirectoryNode
{
    ZYK_DECLARE_CLASS(PackageRootNode, NamedDirectoryNode)

    static constexpr const char* kPackageHandlerAtom = "Zyk.PackageHandler";

    explicit PackageRootNode(IUrlFilter* filter = nullptr);
    PackageRootNode(const PackageRootNode& other);
    Object* clone() const override { return new PackageRootNode(*this); }

    BrowserNode* createNodeForUrl(const Url& entry) override;
    // Asks the package handler to look for packages again ("RescanPackages").
    bool onRefresh() override;
    // "PackagesChanged": the browser lists the packages again.
    void notify(ISubject* subject, IMessage& message) override;
    IUnknown* createDragObject() override { return nullptr; }

private:
    AtomObserver packageObserver{kPackageHandlerAtom};
    bool refreshing = false;
    void observe();
};

class UserContentNode : public NamedDirectoryNode
{
    ZYK_DECLARE_CLASS(UserContentNode, NamedDirectoryNode)

    UserContentNode();
    UserContentNode(const UserContentNode& other);
    Object* clone() const override { return new UserContentNode(*this); }

    // The system's content folder, titled "Content".
    void updateLocation();
    // "ContentLocationChanged": the node moves to the new folder and lists again.
    void notify(ISubject* subject, IMessage& message) override;
    IUnknown* createDragObject() override { return nullptr; }

private:
    AtomObserver contentObserver{"Zyk.SystemInformation"};
    void observe();
};

class VolumeListNode : public NamedDirectoryNode
{
    ZYK_DECLARE_CLASS(VolumeListNode, NamedDirectoryNode)

    explicit VolumeListNode(IUrlFilter* filter = nullptr);
    Object* clone() const override { return new VolumeListNode(*this); }

    Image* getIcon() const override;
    // Every volume is listed.
    bool isHiddenEntry(const IUrl&) const override { return false; }
    BrowserNode* createNodeForUrl(const Url& entry) override;
    IUnknown* createDragObject() override { return nullptr; }
};

class VolumeNode : public DirectoryNode
{
    ZYK_DECLARE_CLASS(VolumeNode, DirectoryNode)

    // Reads the volume of url for its title, kind and name.
    explicit VolumeNode(const IUrl* url = nullptr, BrowserNode* parent = nullptr,
                        IUrlFilter* filter = nullptr);
    Object* clone() const override { return new VolumeNode(*this); }

    int32 getVolumeType() const { return volumeType; }
    // Volumes sort by their paths, case-sensitively; other nodes as browser nodes do.
    int32 compare(const Object& other) const override;
    // The icon named after the volume ("VolumeIcon:<name>"), else its kind's.
    Image* getIcon() const override;
    // Until a listing found nothing.
    bool hasSubNodes() const override { return !isEmpty(); }
    bool getNodeName(MutableCString& name) const override;
    IUnknown* createDragObject() override { return nullptr; }

private:
    int32 volumeType = 0;
    String volumeName;
    MutableCString nodeName;
    mutable bool iconLooked = false;
};

} // namespace Zyk
