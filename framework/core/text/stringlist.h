// StringList: a list of strings that is a framework object (created by name "StringList").
// It keeps its strings by value until the framework's containers carry boxed strings.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/string.h"

#include <vector>

namespace Zyk
{

class StringList : public Object
{
    ZYK_DECLARE_CLASS(StringList, Object)

    void add(const String& text);
    // Empty when the index is out of range.
    String at(int32 index) const;
    int32 count() const { return int32(strings.size()); }
    void removeAll() { strings.clear(); }

    Object* clone() const override;

private:
    std::vector<String> strings;
};

} // namespace Zyk
