// Menus as the framework fills them: the framework menu object (kMenuClassID), made through the
// plug-in manager, and the context menus that views open. A menu is a list of command items
// (title, command category and name, and the handler that runs the command) and separators,
// under a context id that tells the code filling it where it was opened ("TreeRoot", a tab's
// id). Main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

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
    // What choosing the item does: its handler is asked for the category, then runs the
    // command. checkOnly asks whether it would run (the menu shows it enabled). False for a
    // separator, an index out of range or an item nobody handles.
    virtual bool invokeItem(int32 index, bool checkOnly) = 0;
    // Forgets every item and the context id.
    virtual void removeAll() = 0;

    // {3549F3A9-D5D8-49EA-ADB6-D90A07EF178D}
    ZYK_DECLARE_IID(0x3549F3A9, 0xD5D8, 0x49EA, 0xAD, 0xB6, 0xD9, 0x0A, 0x07, 0xEF, 0x17, 0x8D)
};

} // namespace Zyk
