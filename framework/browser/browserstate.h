// BrowserState: one browsing tab of a browser: its name (what the tab shows), the node path of
// its root and of its focused folder, the tree's expansion and two scroll positions. The
// browser owns its states (one per tab, in tab order) and fills them from its tree view when a
// tab is left or saved. Main thread only.
#pragma once

#include "framework/core/archives/attributes.h"
#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class BrowserState : public Object
{
    ZYK_DECLARE_CLASS(BrowserState, Object)

    BrowserState() = default;
    // A copy through the persisted attributes, plus the name and the scroll positions.
    BrowserState(const BrowserState& other);

    const String& getName() const { return name; }
    void setName(const String& text) { name = text; }
    // "/"-paths of nodes; empty: the top (root), none (focus).
    const MutableCString& getRoot() const { return root; }
    void setRoot(const CString& path) { root = path; }
    const MutableCString& getFocus() const { return focus; }
    void setFocus(const CString& path) { focus = path; }
    int32 getScrollPosition(int32 which) const { return which == 0 ? scroll1 : scroll2; }
    void setScrollPosition(int32 which, int32 value) { (which == 0 ? scroll1 : scroll2) = value; }
    // The expanded nodes of the tree: lists "node0", "node1"..., each with the node's "name" and
    // its own expanded children; null when none was kept.
    Attributes* getExpansion() const { return expansion.get(); }
    void setExpansion(Attributes* state) { expansion = SharedPtr<Attributes>(state); }

    // "name", "root", "focus" and, when kept, the expansion as "state" (shared, not copied).
    bool save(const Storage& storage) const override;
    // The same keys; a "state" that is not a list leaves no expansion.
    bool load(const Storage& storage) override;
    bool toString(String& text, int32 flags) const override;
    Object* clone() const override { return new BrowserState(*this); }

private:
    String name;
    MutableCString root;
    MutableCString focus;
    int32 scroll1 = 0;
    int32 scroll2 = 0;
    SharedPtr<Attributes> expansion;
};

} // namespace Zyk
