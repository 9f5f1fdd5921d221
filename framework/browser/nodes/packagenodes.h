// Packages in the file browser: a zip file shown as a node whose contents can be shown as its
// sub-nodes or extracted into a folder beside it.
//
// Showing the contents mounts the package through the system's package handler under a name
// of its own (a new UID's braced text), so its members are "package://<name>/..." URLs of the
// file system; which packages the user opened is remembered in the user settings (section
// "PackageNode", attribute "paths", a list of URLs), so they open again in the next session.
// The package is unmounted when its contents are hidden, when the node goes, and when the file
// system asks everybody to release the package file ("ReleaseFile" on "Zyk.FileSystem").
// Extraction goes through the package layer, which writes every member below the new folder
// only (names that would leave it are refused and named to the user).
//
// Ownership as for file nodes; a node holds its mounted package. Main thread only.
#pragma once

#include "framework/browser/nodes/filenodes.h"
#include "framework/core/messaging/atomobserver.h"

#include <memory>

namespace Zyk
{

struct IPackageFile;
class ObjectArray;

class PackageNode : public DirectoryNode
{
    ZYK_DECLARE_CLASS(PackageNode, DirectoryNode)

    static constexpr const char* kSettingsSection = "PackageNode";
    static constexpr const char* kSettingsPaths = "paths";

    explicit PackageNode(const IUrl* url = nullptr, BrowserNode* parent = nullptr,
                         IUrlFilter* filter = nullptr);
    // The copy mounts under a name of its own.
    PackageNode(const PackageNode& other);
    ~PackageNode() override;
    Object* clone() const override { return new PackageNode(*this); }

    // Never counted among a folder's sub-folders, whatever its state.
    bool isFolder() const override { return false; }
    bool hasSubNodes() const override { return isContentsShown(); }
    // The contents are shown while the package is among the remembered ones, so every node of
    // the package (the tree's and the list's) agrees, in this session and the next.
    bool isContentsShown() const;
    // The search of the folder that holds the package.
    IUnknown* getSearchProvider() const override;
    // Extracts the package; without the extract flag (or in a write-protected folder) the file
    // node's opening.
    bool openNode() override;
    // "Browser"/"Show Package Contents" (with its check mark) and "Browser"/"Extract Here",
    // then the folder's commands.
    bool interpretCommand(const CommandMsg& command, Container* context) override;
    tresult appendContextMenu(IContextMenu& menu, Container* context) override;
    // Lists the mounted contents while they are shown; nothing otherwise.
    IFileIterator* createIterator() const override;
    Url getListedFolder() const override;
    // "ReleaseFile" for the package file: hides the contents and lets the package go.
    void notify(ISubject* subject, IMessage& message) override;

    // Mounts the package (once); false when it cannot be opened or mounted.
    bool mount();
    void unmount();
    bool isMounted() const { return package != nullptr; }
    // The name the package is mounted under; made on the first mount.
    const String& getMountName() const { return mountName; }
    // "package://<mount name>/" after mounting.
    bool getContentsUrl(Url& contents);
    // Shows or hides the contents (hiding lets the package go), remembers the state and has
    // the browser list the node again.
    void setContentsShown(bool state);

    // Extracts the package into a new folder beside it, named as the package without its
    // extension (made unique), and announces the folder when anything was written. Members that
    // could not be written are named in one error. False when extracting is not possible here
    // (no extract flag, a write-protected folder); checkOnly only asks.
    bool extractHere(bool checkOnly);

    // The remembered packages: the user settings' list, made when missing (an attribute of
    // another kind is replaced).
    static ObjectArray& getRememberedPaths();

private:
    IPackageFile* package = nullptr; // counted while mounted
    String mountName;
    std::unique_ptr<AtomObserver> fileObserver; // while mounted
};

// Shows zip files inside folder listings as package nodes that may be extracted.
class PackageNodeFactory : public FileNodeFactory
{
public:
    static constexpr const char* kExtension = "zip";
    bool canCreateNode(const IUrl& url) override;
    BrowserNode* createNode(const IUrl& url) override;
};

} // namespace Zyk
