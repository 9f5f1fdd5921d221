// FileDraghandler: what a drag of files and folders does over a folder of a file browser. It
// moves them within one volume and copies them across volumes; holding Shift or Command turns
// either into the other, and a dragged item that may not be changed leaves only copying. A
// folder is never dropped into itself, one of its sub-folders or the folder that holds it.
//
// The target of each step is found as FileDraghandlerBase says; a step without one drops
// nothing. The session holds the handler for the length of the drag. Main thread only.
#pragma once

#include "framework/browser/files/filedraghandlerbase.h"
#include "framework/core/files/url.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

#include <vector>

namespace Zyk
{

class FileDraghandler : public FileDraghandlerBase
{
    ZYK_DECLARE_CLASS(FileDraghandler, FileDraghandlerBase)

    // Keys that turn the default (move or copy) into the other.
    static constexpr int32 kToggleKeys = 0x30;

    explicit FileDraghandler(IView* view = nullptr, Browser* browser = nullptr, int32 flags = 0)
        : FileDraghandlerBase(view, browser, flags)
    {
    }
    Object* clone() const override { return new FileDraghandler(*this); }

    // Takes the dragged urls of a drag session (native paths and the members of packages the
    // user opened); false when there are none.
    bool prepare(IUnknown* data);
    int32 countUrls() const { return int32(urls.size()); }
    bool canMove() const { return movable; }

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

    bool dragOver(const GUIDragEvent& event) override;
    // Copies or moves the items into the target folder under one progress window.
    bool drop(const GUIDragEvent& event) override;

protected:
    // Not a dragged item, the folder that holds one, or a folder inside a dragged folder.
    bool acceptsTarget(const Url& folder) const override;

private:
    std::vector<Url> urls;
    bool movable = true;
};

} // namespace Zyk
