// A menu as an attribute list, for menus that travel (the parameter menus a server sends its
// clients in "UpdateMenu"): "contextId" (text) and "items", a list of item lists in menu order,
// each with "title", "category" and "name" for a command (with "checked" 1 when it shows a
// check mark and "disabled" 1 when it cannot run), "separator" (1) for a separator, or "title"
// and "items" (the same layout, nested) for a sub-menu. The entries of "items" are named by
// their position ("0", "1", ...). Sub-menus nest at most kMaxDepth deep; deeper ones are left
// out when a list is read. Main thread.
#pragma once

#include "platform/base/types.h"

namespace Zyk
{

class Attributes;
struct IContextMenu;
struct ICommandHandler;
struct IMenu;

struct MenuAttributes
{
    static constexpr int32 kMaxDepth = 8;

    // Fills the menu from the list: the context id and every item, in order. Items without a
    // title or a command name are left out; false when the list has no "items".
    static bool loadMenu(IContextMenu& menu, const Attributes& attributes,
                         ICommandHandler* handler = nullptr);
    // Writes the menu's context id and items into the list, each command with the state it
    // shows now (its handler is asked, IMenu::updateItemState).
    static void saveMenu(Attributes& attributes, IMenu& menu);
};

} // namespace Zyk
