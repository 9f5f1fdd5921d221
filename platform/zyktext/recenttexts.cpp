#include "platform/zyktext/recenttexts.h"

#include "platform/zyktext/textobject.h"
#include "platform/zyktext/unicodetext.h"

#include <cstring>

namespace Zyk
{

IString* RecentTexts::textFor(const char* utf8, std::size_t bytes)
{
    const std::size_t first = bytes ? uint8(utf8[0]) : 0, last = bytes ? uint8(utf8[bytes - 1]) : 0;
    Slot& slot = slots[(bytes * 31 + first * 7 + last) % kSlots];
    if (!slot.text || slot.lent >= kMaxLends || slot.utf8.size() != bytes ||
        std::memcmp(slot.utf8.data(), utf8, bytes) != 0)
    {
        auto* text = new TextObject;
        Unicode::decode(kEncodingUTF8, utf8, bytes, text->chars());
        slot.text = SharedPtr<IString>::adopt(text);
        slot.utf8.assign(utf8, bytes);
        slot.lent = 0;
    }
    ++slot.lent;
    return slot.text.get();
}

} // namespace Zyk
