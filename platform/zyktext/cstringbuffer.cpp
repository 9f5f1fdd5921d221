#include "platform/zyktext/cstringbuffer.h"

#include "platform/zyktext/zyktext.h"

#include <cstring>

namespace Zyk
{

CStringBuffer::CStringBuffer(const char* source, int32 length)
{
    if (length < 0)
        length = 0;
    text = static_cast<char*>(core_malloc(std::size_t(length) + 1));
    if (!text)
        return;
    capacity = length + 1;
    if (length > 0)
        std::memcpy(text, source, std::size_t(length));
    text[length] = 0;
}

CStringBuffer::~CStringBuffer()
{
    core_free(text);
}

bool CStringBuffer::resize(int32 length)
{
    if (length < 0)
        return false;
    if (length + 1 > capacity)
    {
        auto* grown = static_cast<char*>(core_realloc(text, std::size_t(length) + 1));
        if (!grown)
            return false;
        std::memset(grown + capacity, 0, std::size_t(length + 1 - capacity));
        text = grown;
        capacity = length + 1;
    }
    text[length] = 0;
    return true;
}

char* CStringBuffer::getText()
{
    return text;
}

IMutableCString* CStringBuffer::clone()
{
    auto* copy = new CStringBuffer(text, int32(std::strlen(text)));
    if (copy->isValid())
        return copy;
    copy->release();
    return nullptr;
}

} // namespace Zyk
