// Packages in the file browser: a zip file shown as a node that can be extracted into a folder
// beside it. Extraction goes through the system's package layer, which writes every member
// below the new folder only (names that would leave it are refused and named to the user).
//
// Ownership as for file nodes. Main thread only.
#pragma once

#include "framework/browser/nodes/filenodes.h"

namespace Zyk
{

class PackageNode : public DirectoryNode
{
    ZYK_DECLARE_CLASS(PackageNode, DirectoryNode)

    explicit PackageNode(const IUrl* url = nullptr, BrowserNode* parent = nullptr,
                         IUrlFilter* filter = nullptr);
    PackageNode(const PackageNode& other) = default;
    Object* clone() const override { return new PackageNode(*this); }

    // Never counted among a folder's sub-folders, whatever its state.
    bool isFolder() const override { return false; }
    bool hasSubNodes() const override { return isOpen; }
    // Extracts the package; without the extract flag (or in a write-protected folder) the file
    // node's opening.
    bool openNode() override;
    // "Browser"/"Extract Here", then the folder's commands.
    bool interpretCommand(const CommandMsg& command, Container* context) override;

    // Extracts the package into a new folder beside it, named as the package without its
    // extension (made unique), and announces the folder when anything was written. Members that
    // could not be written are named in one error. False when extracting is not possible here
    // (no extract flag, a write-protected folder); checkOnly only asks.
    bool extractHere(bool checkOnly);

protected:
    bool isOpen = false;
};

} // namespace Zyk
