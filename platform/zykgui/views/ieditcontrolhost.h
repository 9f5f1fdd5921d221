// What a text box tells the controller of the parameter it edits when the user ends an edit
// with Return or Tab, or leaves it with Escape: the controller may take the event over, for instance to move
// the editing on to the next field or to send what was typed. Main thread.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

class CString;

struct EditControlEvent
{
    enum Kind : int32
    {
        kEditDone = 1,     // the user ended the edit with the key that moves on (Tab, Return)
        kEditCanceled = 8, // the user left the box with Escape, dropping what was being typed
    };
    enum Modifiers : uint32
    {
        kShift = 0x8, // moves backwards
    };

    int32 kind = kEditDone;
    uint32 modifiers = 0;
};

struct IEditControlHost : IUnknown
{
    // An event of the control named controlName (the name of the parameter it edits); true when
    // the host handled it.
    virtual bool onEditControlEvent(const EditControlEvent& event, const CString& controlName) = 0;

    // {F2EFC091-9B48-4B3C-BD83-0635A5A4F146}
    ZYK_DECLARE_IID(0xF2EFC091, 0x9B48, 0x4B3C, 0xBD, 0x83, 0x06, 0x35, 0xA5, 0xA4, 0xF1, 0x46)
};

} // namespace Zyk
