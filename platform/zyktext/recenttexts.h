// RecentTexts: text objects for the string values a document reader meets, with repeated values
// sharing one object. Texts repeat through a document (every list parameter of a mixer sends
// the same entries, every channel strip the same labels): a text met a second time is kept in
// its slot and lent again for equal bytes instead of decoded into a new object, while texts met
// once (names, numbered labels) pass without taking the slot from a kept one. A holder that
// changes a text it was lent copies it first, as every shared text does. A text is lent a
// bounded number of times, so that a document of a million equal strings keeps every count far
// below the counted objects' limit, and the table is fixed, so memory stays bounded whatever
// the document. Used by one reader, on one thread, for one parse.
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
    // The text of bytes of UTF-8, lent: it stays valid until the next call or until the table
    // is destroyed, unless the caller takes its own reference.
    IString* textFor(const char* utf8, std::size_t bytes);
    // The same with a reference of the caller's own, for a caller that keeps the text: a text
    // met once is handed over as it was made, without a count to change.
    SharedPtr<IString> heldTextFor(const char* utf8, std::size_t bytes);

private:
    struct Slot
    {
        uint32 seen = 0;  // the hash of the last text met here
        std::string utf8; // the kept text's bytes: a parser's may be gone after its event
        SharedPtr<IString> text;
        uint32 lent = 0;
    };
    static constexpr std::size_t kSlots = 64;
    static constexpr uint32 kMaxLends = 1024;
    std::array<Slot, kSlots> slots;
    SharedPtr<IString> once; // the last text that textFor lent and the table does not keep

    // The kept text equal to the bytes, lent; else null, and made holds a new text for them
    // (which the slot keeps from their second sighting on).
    IString* find(const char* utf8, std::size_t bytes, SharedPtr<IString>& made);
};

} // namespace Zyk
