// RecentTexts: text objects for the string values a document reader meets, with repeated values
// sharing one object. Texts repeat through a document (every list parameter of a mixer sends
// the same entries, every channel strip the same labels): the last text seen in each slot is
// lent again for equal bytes instead of decoded into a new object. A holder that changes a text
// it was lent copies it first, as every shared text does. A text is lent a bounded number of
// times, so that a document of a million equal strings keeps every count far below the counted
// objects' limit, and the table is fixed, so memory stays bounded whatever the document. Used
// by one reader, on one thread, for one parse.
#pragma once

#include "platform/base/export.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/istring.h"

#include <array>
#include <cstddef>
#include <string>

namespace Zyk
{

class ZYKTEXT_API RecentTexts
{
public:
    // The text of bytes of UTF-8, lent: it stays valid while this table lives or until the
    // caller takes its own reference.
    IString* textFor(const char* utf8, std::size_t bytes);

private:
    struct Slot
    {
        std::string utf8; // a copy: a parser's bytes may be gone after its event
        SharedPtr<IString> text;
        uint32 lent = 0;
    };
    static constexpr std::size_t kSlots = 64;
    static constexpr uint32 kMaxLends = 1024;
    std::array<Slot, kSlots> slots;
};

} // namespace Zyk
