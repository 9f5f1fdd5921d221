// TextListBuilder: collects item names into one text for a message, one a line, at most 20
// lines of items and then "..." for the rest.
#pragma once

#include "platform/zyktext/string.h"

namespace Zyk
{

class TextListBuilder
{
public:
    static constexpr int32 kDefaultLimit = 20;

    // Appends to target, which is not cleared and must outlive the builder.
    explicit TextListBuilder(String& target) : target(target) {}

    void append(const String& item);
    // The limit is reached: further items only count.
    bool isFull() const { return count >= limit; }

private:
    int32 limit = kDefaultLimit;
    String separator = "\n";
    String ellipsis = "...";
    String& target;
    int32 count = 0;
};

} // namespace Zyk
