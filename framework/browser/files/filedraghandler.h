// FileDraghandler: what a drag of files and folders does over a folder of a file browser. It
// moves them within one volume and copies them across volumes; holding Shift or Command turns
// either into the other, and a dragged item that may not be changed leaves only copying. A
// folder is never dropped into itself, one of its sub-folders or the folder that holds it.
//
// The folder node under the pointer makes the handler (or finds it on the session) and names
// itself the target on every step it accepts; a step no folder accepted drops nothing. The
// session holds the handler for the length of the drag. Main thread only.
#pragma once

#include "framework/components/gui/draghandler.h"
#include "framework/core/files/url.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

#include <vector>

namespace Zyk
{

class Browser;
class DirectoryNode;

class FileDraghandler : public DragHandler
{
    ZYK_DECLARE_CLASS(FileDraghandler, DragHandler)

    // Keys that turn the default (move or copy) into the other.
    static constexpr int32 kToggleKeys = 0x30;

    // browser: the browser of the folders (not counted).
    explicit FileDraghandler(IView* view = nullptr, Browser* browser = nullptr);
    Object* clone() const override { return new FileDraghandler(*this); }

    // Takes the dragged urls of a drag session (native paths and the members of packages the
    // user opened); false when there are none.
    bool prepare(IUnknown* data);
    int32 countUrls() const { return int32(urls.size()); }
    bool canMove() const { return movable; }

    // Makes node's folder the drop target of this step; false, and no target, when the folder
    // may not take these items.
    bool setTarget(DirectoryNode& node);
    const Url& getTargetFolder() const { return targetFolder; }
    // kDropNone without a target of this step, else kDropCopy or kDropMove for the keys held.
    int32 decideResult(int32 keys) const;
    // What the drop would do with the keys held: "Copy to \"<folder>\"" or "Move to ..."; empty
    // without a target.
    String getTargetText(int32 keys) const;

    // A line of the drag picture: what holding the keys does.
    struct Hint
    {
        int32 keys;
        String text;
    };
    // The default first ("Copy" or "Move", keys 0), then the other for each key that turns it
    // round; a drag that may only copy has the one hint "Copy".
    std::vector<Hint> getHints() const;

    // A folder that may take dropped files: a local folder this user may write into.
    static bool isDropFolder(const Url& folder);
    // After a drop: the files written are given to the target node's data target, without a
    // session and at no row, so a node that keeps a list of its own may take them in.
    static void offerToTarget(DirectoryNode* target, const std::vector<Url>& written);

    bool dragOver(const GUIDragEvent& event) override;
    bool dragLeave(const GUIDragEvent& event) override;
    // Copies or moves the items into the target folder under one progress window.
    bool drop(const GUIDragEvent& event) override;

private:
    Browser* browser;
    std::vector<Url> urls;
    bool movable = true;
    Url targetFolder;
    SharedPtr<DirectoryNode> targetNode;
    bool targetOfStep = false; // a folder accepted the step now under way

    bool acceptsTarget(const Url& folder) const;
};

} // namespace Zyk
