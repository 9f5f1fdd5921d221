// Menus as the framework fills them: the framework menu object (kMenuClassID), made through the
// plug-in manager, and the context menus that views open. A menu is a list of command items
// (title, command category and name, and the handler that runs the command), separators and
// sub-menus, under a context id that tells the code filling it where it was opened ("TreeRoot",
// a tab's id). An item is shown enabled when its handler would take its command, and with a
// check mark when the handler says so while it is asked (IMenuItem, the command's invoker).
// Main thread only.
#pragma once

#include "platform/base/export.h"
#include "platform/base/unknown.h"

namespace Zyk
{

class Variant;
struct ICommandHandler;

// What the code that fills a context menu sees.
struct IContextMenu : IUnknown
{
    // Terminated, 8-bit; empty when none was given. Valid until the next setContextId.
    virtual const char* getContextId() const = 0;
    virtual void setContextId(const char* id) = 0;
    // A command item; handler (retained by the menu) runs it, the menu's handler when null.
    // kResultFailed without a title or a command name.
    virtual tresult addCommandItem(const uchar16* title, const char* category, const char* name,
                                   ICommandHandler* handler) = 0;
    // A separator line after the items so far.
    virtual void addSeparator() = 0;
    // A sub-menu titled title after the items so far, for the caller to fill; it lives as long
    // as this menu (not counted for the caller). Its items without a handler of their own run
    // on this menu's handler. Null without a title.
    virtual IContextMenu* addSubMenu(const uchar16* title) = 0;

    // {7E1A9C35-4B82-4D6F-9A03-C58E2F71B6D4}
    ZYK_DECLARE_IID(0x7E1A9C35, 0x4B82, 0x4D6F, 0x9A, 0x03, 0xC5, 0x8E, 0x2F, 0x71, 0xB6, 0xD4)
};

// {B2AF5314-D86D-4BBE-9290-712288790905}
constexpr UIDBytes kMenuClassID{0xB2AF5314, 0xD86D, 0x4BBE, 0x92, 0x90, 0x71, 0x22, 0x88, 0x79, 0x09, 0x05};

// The menu object as its owner and the views that show it see it.
struct IMenu : IUnknown
{
    enum ItemKind : int32
    {
        kCommandItem = 0,
        kSeparatorItem = 1,
        kSubMenuItem = 2,
    };
    // The state bits of an item.
    enum ItemState : int32
    {
        kItemEnabled = 1 << 0,
        kItemChecked = 1 << 1,
        kItemCheckable = 1 << 2, // shown: the handler reports a check mark (set or not)
    };

    // The handler of items added without one; retained; null for none.
    virtual void setCommandHandler(ICommandHandler* handler) = 0;
    virtual int32 countItems() const = 0;
    // -1 for an index out of range.
    virtual int32 getItemKind(int32 index) const = 0;
    // Terminated texts valid while the menu lives; empty for separators and out of range.
    virtual const uchar16* getItemTitle(int32 index) const = 0;
    virtual const char* getItemCategory(int32 index) const = 0;
    virtual const char* getItemName(int32 index) const = 0;
    // The sub-menu of a kSubMenuItem (not counted for the caller); null for other items.
    virtual IMenu* getSubMenu(int32 index) = 0;
    // What choosing the item does: its handler (else the menu's, else the command table) is
    // asked for the category, then runs the command. checkOnly asks whether it would run (the
    // menu shows it enabled). False for a separator, a sub-menu, an index out of range, a
    // disabled item (setItemState), an item nobody handles, and for every item of a closed menu.
    virtual bool invokeItem(int32 index, bool checkOnly) = 0;
    // The state the item was given (kItemEnabled | kItemChecked bits); an item starts enabled
    // and unchecked. 0 out of range.
    virtual int32 getItemState(int32 index) const = 0;
    virtual void setItemState(int32 index, int32 state) = 0;
    // The state to show now: enabled when the item was given enabled and its command would run
    // (invokeItem, check only); checked as its handler reports through IMenuItem while asked,
    // else as it was given; checkable when either says anything of a check mark. A sub-menu is
    // as it was given; 0 for a separator or out of range.
    virtual int32 updateItemState(int32 index) = 0;
    // Forgets every item and the context id; a closed menu may be filled again.
    virtual void removeAll() = 0;

    // The items' model (the items, the objects behind their commands) went away while the menu
    // may be open: wherever it is shown, it closes without running an item, and invokeItem
    // answers false until the menu is filled again. Closes its sub-menus too.
    virtual void close() = 0;
    virtual bool isClosed() const = 0;
    // Changes whenever the items are removed or the menu is closed: what shows the menu keeps
    // the revision it opened with and runs nothing once it differs.
    virtual int32 getRevision() const = 0;

    // {3549F3A9-D5D8-49EA-ADB6-D90A07EF178D}
    ZYK_DECLARE_IID(0x3549F3A9, 0xD5D8, 0x49EA, 0xAD, 0xB6, 0xD9, 0x0A, 0x07, 0xEF, 0x17, 0x8D)
};

// The menu item a command is asked about with the check-only flag, as the command's invoker:
// the handler reports the item's check mark through it. Lives for that one call.
struct IMenuItem : IUnknown
{
    enum Property : int32
    {
        kChecked = 4, // a boolean (an integer, 0 or not)
    };
    // kResultFailed for a property the item does not have.
    virtual tresult setItemProperty(int32 property, const Variant& value) = 0;

    // {D9D1CB64-1C0F-4C16-B62F-80D6D6FA149C}
    ZYK_DECLARE_IID(0xD9D1CB64, 0x1C0F, 0x4C16, 0xB6, 0x2F, 0x80, 0xD6, 0xD6, 0xFA, 0x14, 0x9C)
};

// What a command handler asked with the check-only flag calls to show its check mark: sets the
// property kChecked of the command's invoker when that is a menu item; nothing otherwise.
ZYKGUI_API void SetMenuItemChecked(IUnknown* invoker, bool checked);

} // namespace Zyk
