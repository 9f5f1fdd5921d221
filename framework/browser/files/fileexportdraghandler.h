// FileExportDraghandler: what a drag of exportable objects (export items: presets, recordings)
// does over a folder of a file browser. It writes each item as a file into the folder through
// a FileExporter (free names, the type's extension), and names what it will do: "Export to"
// the folder, or "Download to" it when an item comes from a peer. The sprite's lines are the
// file names the items will get.
//
// The folder node under the pointer makes the handler when the file drag handler takes nothing
// (or finds it on the session) and names itself the target on every step it accepts. The
// session holds the handler for the length of the drag. Main thread only.
#pragma once

#include "framework/browser/files/iexportitem.h"
#include "framework/components/gui/draghandler.h"
#include "framework/core/files/url.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

#include <vector>

namespace Zyk
{

class Browser;
class DirectoryNode;

class FileExportDraghandler : public DragHandler
{
    ZYK_DECLARE_CLASS(FileExportDraghandler, DragHandler)

    explicit FileExportDraghandler(IView* view = nullptr, Browser* browser = nullptr);
    Object* clone() const override { return new FileExportDraghandler(*this); }

    // Takes the export items of a drag session; false when there are none.
    bool prepare(IUnknown* data);
    int32 countExportItems() const { return int32(exportItems.size()); }
    bool isRemote() const { return remote; }
    // "Export" or "Download", then one line per item: its name with its type's extension
    // (once: a name that ends with it keeps it as it is).
    std::vector<String> getSpriteLines() const;

    // Makes node's folder the drop target of this step; false, and no target, when the folder
    // may not take files.
    bool setTarget(DirectoryNode& node);
    const Url& getTargetFolder() const { return targetFolder; }
    // What the step would do: "Export to \"<folder>\"" ("Download" for a peer's items), or the
    // bare verb without a target.
    String getTargetText() const;
    // kDropCopy with a target of this step, else kDropNone.
    int32 decideResult() const;

    bool dragOver(const GUIDragEvent& event) override;
    bool dragLeave(const GUIDragEvent& event) override;
    // Exports the items into the target folder under one progress window.
    bool drop(const GUIDragEvent& event) override;

private:
    Browser* browser; // not counted
    std::vector<SharedPtr<IExportItem>> exportItems;
    bool remote = false;
    Url targetFolder;
    bool targetOfStep = false;
};

} // namespace Zyk
