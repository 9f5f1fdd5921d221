#include "platform/zyktext/recenttexts.h"

#include "platform/zyktext/textobject.h"
#include "platform/zyktext/unicodetext.h"
#include "platform/zyktext/zyktext.h"

#include <cstring>

namespace Zyk
{

IString* RecentTexts::textFor(const char* utf8, std::size_t bytes)
{
    const uint32 hash = HashBytes(utf8, bytes);
    Slot& slot = slots[hash % kSlots];
    if (slot.text && slot.lent < kMaxLends && slot.utf8.size() == bytes &&
        std::memcmp(slot.utf8.data(), utf8, bytes) == 0)
    {
        ++slot.lent;
        return slot.text.get();
    }
    auto* text = new TextObject;
    Unicode::decode(kEncodingUTF8, utf8, bytes, text->chars());
    if (slot.seen != hash)
    {
        // Met once so far: lent without taking the slot.
        slot.seen = hash;
        once = SharedPtr<IString>::adopt(text);
        return text;
    }
    slot.text = SharedPtr<IString>::adopt(text);
    slot.utf8.assign(utf8, bytes);
    slot.lent = 1;
    return text;
}

} // namespace Zyk
