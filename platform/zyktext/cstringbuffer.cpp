#include "platform/zyktext/cstringbuffer.h"

#include "platform/zyktext/zyktext.h"

#include <cstring>
#include <new>

namespace Zyk
{

CStringBuffer* CStringBuffer::create(const char* source, int32 length)
{
    if (length < 0)
        length = 0;
    // Rounded up so that a short append after creation still fits in place.
    const std::size_t capacity = (std::size_t(length) + 1 + 7) & ~std::size_t(7);
    void* block = core_malloc(sizeof(CStringBuffer) + capacity);
    if (!block)
        return nullptr;
    auto* buffer =
        ::new (block) CStringBuffer(static_cast<char*>(block) + sizeof(CStringBuffer), int32(capacity));
    if (length > 0)
        std::memcpy(buffer->text, source, std::size_t(length));
    buffer->text[length] = 0;
    return buffer;
}

CStringBuffer* CStringBuffer::createImmortal(const char* source, int32 length)
{
    CStringBuffer* buffer = create(source, length);
    if (buffer)
        buffer->retainCount.store(kImmortalCount, std::memory_order_relaxed);
    return buffer;
}

CStringBuffer::CStringBuffer(char* storage, int32 capacity) : text(storage), capacity(capacity) {}

CStringBuffer::~CStringBuffer()
{
    if (text != inlineStorage())
        core_free(text);
}

void CStringBuffer::operator delete(void* block)
{
    core_free(block);
}

bool CStringBuffer::resize(int32 length)
{
    if (length < 0)
        return false;
    if (length + 1 > capacity)
    {
        // Grows geometrically, so that appending byte by byte stays linear.
        const int32 wanted = length + 1 > capacity * 2 ? length + 1 : capacity * 2;
        const bool inPlace = text == inlineStorage();
        auto* grown = static_cast<char*>(inPlace ? core_malloc(std::size_t(wanted))
                                                 : core_realloc(text, std::size_t(wanted)));
        if (!grown)
            return false;
        if (inPlace)
            std::memcpy(grown, text, std::size_t(capacity));
        std::memset(grown + capacity, 0, std::size_t(wanted - capacity));
        text = grown;
        capacity = wanted;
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
    return create(text, int32(std::strlen(text)));
}

} // namespace Zyk
