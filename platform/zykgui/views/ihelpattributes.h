// Help attributes: what a control tells the help viewer about the place under the pointer while
// context help is active (kHelpAttributesClassID). Keys and texts are the control's choice
// ("title", "text", "topic"). Main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

// {5196ABAE-BCF5-403F-A19A-DBBCC8F9E6B2}
constexpr UIDBytes kHelpAttributesClassID{0x5196ABAE, 0xBCF5, 0x403F, 0xA1, 0x9A, 0xDB,
                                          0xBC,       0xC8,   0xF9,   0xE6, 0xB2};

struct IHelpAttributes : IUnknown
{
    // Replaces the text of the key; a null text removes it. Texts are UTF-16, terminated.
    virtual void setHelpText(const char* key, const uchar16* text) = 0;
    // Terminated, valid until the key changes; empty for an unknown key.
    virtual const uchar16* getHelpText(const char* key) const = 0;
    virtual bool isEmpty() const = 0;

    // {4652FD17-9482-4A8E-B746-D00951C0FF01}
    ZYK_DECLARE_IID(0x4652FD17, 0x9482, 0x4A8E, 0xB7, 0x46, 0xD0, 0x09, 0x51, 0xC0, 0xFF, 0x01)
};

} // namespace Zyk
