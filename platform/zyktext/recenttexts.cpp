/*
 * Looks a text up in the one slot its hash selects and decodes a new object on a miss. Both public
 * calls go through find and differ in who holds a new text: the member once, or the caller.
 */
#include "platform/zyktext/recenttexts.h"

#include "platform/zyktext/textobject.h"
#include "platform/zyktext/unicodetext.h"
#include "platform/zyktext/zyktext.h"

#include <cstring>

namespace Zyk
{

IString* RecentTexts::find(const char* utf8, std::size_t bytes, SharedPtr<IString>& made)
{
    const uint32 hash = HashBytes(utf8, bytes);
    Slot& slot = slots[hash % kSlots];
    // The bytes are compared because different texts can share a slot or even a hash. After 1024
    // lends the test fails and a new object is decoded.
    if (slot.text && slot.lent < kMaxLends && slot.utf8.size() == bytes &&
        std::memcmp(slot.utf8.data(), utf8, bytes) == 0)
    {
        ++slot.lent;
        return slot.text.get();
    }
    auto* text = new TextObject;
    made = SharedPtr<IString>::adopt(text);
    Unicode::decode(kEncodingUTF8, utf8, bytes, text->chars());
    if (slot.seen != hash)
    {
        // Met once so far: the slot stays with the text it keeps.
        slot.seen = hash;
        return nullptr;
    }
    slot.text = made;
    slot.utf8.assign(utf8, bytes);
    // The caller receives this object through made, which counts as its first lend.
    slot.lent = 1;
    return nullptr;
}

IString* RecentTexts::textFor(const char* utf8, std::size_t bytes)
{
    SharedPtr<IString> made;
    if (IString* kept = find(utf8, bytes, made))
        return kept;
    once = std::move(made);
    return once.get();
}

SharedPtr<IString> RecentTexts::heldTextFor(const char* utf8, std::size_t bytes)
{
    SharedPtr<IString> made;
    if (IString* kept = find(utf8, bytes, made))
        return SharedPtr<IString>(kept);
    return made;
}

} // namespace Zyk
