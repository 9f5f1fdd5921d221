// TextStorage: the characters of the text library's one text object, visible to String's
// inline fast paths. Appending two characters through an exported call cost several times the
// standard string's inline append; with the storage in view, a String that is the sole holder
// of its text appends in place. Every IString a String holds is of this kind.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyktext/blockcache.h"
#include "platform/zyktext/istring.h"

#include <string>
#include <utility>

namespace Zyk
{

// A text's characters. Their buffer comes from the thread's block cache: a document's texts
// (an element's name, a label met once) are made and freed by the thousand, and the C
// library's allocator took several times the cache's work for each buffer.
using TextChars = std::basic_string<char16_t, std::char_traits<char16_t>, CachedAllocator<char16_t>>;

class TextStorage : public RefCounted<IString, INumberFormat>
{
public:
    TextChars& chars() { return text; }
    const TextChars& chars() const { return text; }

protected:
    TextStorage() = default;
    explicit TextStorage(TextChars initial) : text(std::move(initial)) {}

    TextChars text;
};

} // namespace Zyk
