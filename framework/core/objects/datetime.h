// DateTime: a date and time of day as seven plain fields, none range-checked, and its archive
// text "2024/03/05 14:05:09.250". IBoxedDateTime is the interface of an object that carries one,
// which the "System.DateTime" formatter reads.
#pragma once

#include "platform/base/unknown.h"
#include "platform/zyksystem/ilocalemanager.h"

namespace Zyk
{

class String;

// Fields in order: year, month, day, hour, minute, second, millisecond; 1900-01-01 00:00:00.000
// when made.
struct DateTime : DateTimeData
{
    // "%04d/%02d/%02d %02d:%02d:%02d.%03d".
    String toString() const;
    // Reads that layout (at most 254 characters are looked at); each field that cannot be read
    // becomes 0. Always succeeds.
    void fromString(const String& text);

    bool operator==(const DateTime& other) const;
};

struct IBoxedDateTime : IUnknown
{
    virtual void setDateTime(const DateTime& dateTime) = 0;
    virtual void getDateTime(DateTime& dateTime) const = 0;

    // {1BB2EF84-F2FC-4C79-B219-C6E7E8A2552F}
    ZYK_DECLARE_IID(0x1BB2EF84, 0xF2FC, 0x4C79, 0xB2, 0x19, 0xC6, 0xE7, 0xE8, 0xA2, 0x55, 0x2F)
};

} // namespace Zyk
