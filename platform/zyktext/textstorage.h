// TextStorage: the characters of the text library's one text object, visible to String's
// inline fast paths. Appending two characters through an exported call cost several times the
// standard string's inline append; with the storage in view, a String that is the sole holder
// of its text appends in place. Every IString a String holds is of this kind.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyktext/istring.h"

#include <string>
#include <utility>

namespace Zyk
{

class TextStorage : public RefCounted<IString, INumberFormat>
{
public:
    std::u16string& chars() { return text; }
    const std::u16string& chars() const { return text; }

protected:
    explicit TextStorage(std::u16string initial) : text(std::move(initial)) {}

    std::u16string text;
};

} // namespace Zyk
