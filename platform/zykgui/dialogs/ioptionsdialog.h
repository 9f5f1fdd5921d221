// The options dialog (a GUI class made by UID through the plug-in manager) and the pages it
// shows, which the framework implements: a page (IUserOption) is a component with a form, a
// title and a modified state; pages come in named lists (IUserOptionList) that remember the
// page selected last. The dialog calls openPage when it shows a page, needsApply to enable its
// apply button (a page signals "changed" when that may have changed), apply and finally
// closePage. Main thread only.
#pragma once

#include "platform/base/unknown.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

struct IUserOption : IUnknown
{
    virtual String getName() = 0;
    virtual String getTitle() = 0;
    // An image of the module's theme; null for none. Not counted for the caller.
    virtual IUnknown* getIcon() = 0;
    virtual bool needsApply() = 0;
    virtual bool apply() = 0;
    virtual void openPage() = 0;
    virtual void closePage() = 0;

    // {F5C54669-B7BD-43BA-B3C7-2ECE5B2595F9}
    ZYK_DECLARE_IID(0xF5C54669, 0xB7BD, 0x43BA, 0xB3, 0xC7, 0x2E, 0xCE, 0x5B, 0x25, 0x95, 0xF9)
};

struct IUserOptionList : IUnknown
{
    virtual String getName() = 0;
    // The title, or the name when the title is empty.
    virtual String getTitle() = 0;
    virtual int32 countOptions() = 0;
    // Not counted for the caller; null outside 0..count-1.
    virtual IUserOption* getOption(int32 index) = 0;
    virtual String getLastSelected() = 0;
    virtual void setLastSelected(const String& name) = 0;

    // {A3FD6C2C-00C1-4F46-8AFF-F6CEAD7287D1}
    ZYK_DECLARE_IID(0xA3FD6C2C, 0x00C1, 0x4F46, 0x8A, 0xFF, 0xF6, 0xCE, 0xAD, 0x72, 0x87, 0xD1)
};

// {06E0C7B4-073E-4187-A530-A0DF8DF60526}
constexpr UIDBytes kOptionsDialogClassID{0x06E0C7B4, 0x073E, 0x4187, 0xA5, 0x30, 0xA0,
                                         0xDF,       0x8D,   0xF6,   0x05, 0x26};

struct IOptionsDialog : IUnknown
{
    // Shows the lists' pages (none retained beyond the call) and waits. index names the list
    // to show first (-1: the first list); in it the page named by its getLastSelected, else its
    // first page. The page shown last becomes the list's last selected. Answers
    // IDialogRunner::kResultConfirmed when the user confirmed (the pages that needed it were
    // applied), else kResultCanceled.
    virtual int32 run(IUserOptionList* const* lists, int32 count, int32 index) = 0;

    // {FBD80A3A-979D-491D-A1EC-0692E9D16D6B}
    ZYK_DECLARE_IID(0xFBD80A3A, 0x979D, 0x491D, 0xA1, 0xEC, 0x06, 0x92, 0xE9, 0xD1, 0x6D, 0x6B)
};

} // namespace Zyk
