// FileExportDraghandler: what a drag of exportable objects (export items: presets, recordings)
// does over a folder of a file browser. It writes each item as a file into the folder through
// a FileExporter (free names, the type's extension), and names what it will do: "Export to"
// the folder, or "Download to" it when an item comes from a peer. The sprite's lines are the
// file names the items will get.
//
// A dragged object that is no export item itself is offered to the module's object providers
// (the object converter's import filters), each in turn. Items of a provider that names a
// format join that provider's format group; when there are several groups the drag picture
// marks the one to be written ("[x] ") and each new press of a modifier key picks the next.
//
// Made when the file drag handler takes nothing; the target of each step is found as
// FileDraghandlerBase says. The session holds the handler for the length of the drag. Main
// thread only.
#pragma once

#include "framework/browser/files/filedraghandlerbase.h"
#include "framework/core/files/url.h"
#include "framework/module/gui/spritebuilder.h"
#include "framework/module/objects/iexportitem.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

#include <vector>

namespace Zyk
{

class FileExportDraghandler : public FileDraghandlerBase
{
    ZYK_DECLARE_CLASS(FileExportDraghandler, FileDraghandlerBase)

    // The keys whose new press picks the next format group.
    static constexpr int32 kGroupKeys = 0x78;

    explicit FileExportDraghandler(IView* view = nullptr, Browser* browser = nullptr, int32 flags = 0)
        : FileDraghandlerBase(view, browser, flags)
    {
    }
    Object* clone() const override { return new FileExportDraghandler(*this); }

    // Takes the export items of a drag session, and those the object providers make for its
    // other objects; false when there are none. With a view, the drag picture is made.
    bool prepare(IUnknown* data);
    // The items a drop writes: those that need no format, then the selected group's.
    int32 countExportItems() const;
    int32 countGroups() const { return int32(groups.size()); }
    int32 getSelectedGroup() const { return selectedGroup; }
    bool isRemote() const { return remote; }
    // "Export" or "Download", then one line per item: its name with its type's extension
    // (once: a name that ends with it keeps it as it is); then the groups' items, each group
    // under its title with its mark when there are two or more.
    std::vector<String> getSpriteLines() const;

    // What the step would do: "Export to \"<folder>\"" ("Download" for a peer's items), or the
    // bare verb without a target.
    String getTargetText() const;
    // kDropCopy with a target of this step, else kDropNone.
    int32 decideResult() const;

    bool dragOver(const GUIDragEvent& event) override;
    // Exports the items into the target folder under one progress window.
    bool drop(const GUIDragEvent& event) override;

private:
    using Items = std::vector<SharedPtr<IExportItem>>;
    struct FormatGroup
    {
        String title;
        SharedPtr<IUnknown> provider;
        Items items;
    };

    Items directItems;
    std::vector<FormatGroup> groups; // in the order their first items came
    int32 selectedGroup = 0;
    int32 lastKeys = 0;
    bool remote = false;
    SpriteBuilder sprite;

    void takeItem(IExportItem* item, IUnknown* provider);
    void collectFromProviders(IUnknown* object);
    Items itemsToWrite() const;
    // The line of a group's title, with its mark.
    String groupLine(int32 index) const;
    // The line index of each group's title in getSpriteLines; empty with fewer than two groups.
    std::vector<int32> groupLineIndexes() const;
    void makeSprite();
};

} // namespace Zyk
