/*
 * Holds strings by value, so a clone has a list of its own.
 */
#include "framework/core/text/stringlist.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(StringList, Object)

void StringList::add(const String& text)
{
    strings.push_back(text);
}

String StringList::at(int32 index) const
{
    // The cast would turn -1 into a huge position.
    return (index >= 0 && index < count()) ? strings[std::size_t(index)] : String();
}

Object* StringList::clone() const
{
    auto* copy = new StringList;
    copy->strings = strings;
    return copy;
}

} // namespace Zyk
