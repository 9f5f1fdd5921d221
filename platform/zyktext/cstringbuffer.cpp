#include "platform/zyktext/cstringbuffer.h"

#include "platform/zyktext/zyktext.h"

#include <atomic>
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
    {
        buffer->retainCount.store(kImmortalCount, std::memory_order_relaxed);
        buffer->immortal = true;
    }
    return buffer;
}

namespace
{

// Names shared by every reader of the process: a fixed table, so that memory stays bounded
// whatever the documents say (at most kSharedNames names of up to kMaxSharedNameBytes bytes).
// Places are filled once and never change, so readers on any thread look names up without a
// lock; two threads that fill one place at once agree on the first.
constexpr std::size_t kSharedNames = 4096;
constexpr std::size_t kSharedNameProbes = 4;
constexpr int32 kMaxSharedNameBytes = 64;

std::atomic<CStringBuffer*>* sharedNameTable()
{
    static auto* table = new std::atomic<CStringBuffer*>[kSharedNames]();
    return table;
}

} // namespace

CStringBuffer* CStringBuffer::sharedName(const char* source, int32 length)
{
    if (!source || length <= 0 || length > kMaxSharedNameBytes ||
        std::memchr(source, 0, std::size_t(length)) != nullptr)
        return nullptr;
    std::atomic<CStringBuffer*>* table = sharedNameTable();
    const uint32 hash = HashBytes(source, std::size_t(length));
    for (std::size_t probe = 0; probe < kSharedNameProbes; ++probe)
    {
        std::atomic<CStringBuffer*>& place = table[(hash + probe) % kSharedNames];
        CStringBuffer* held = place.load(std::memory_order_acquire);
        if (!held)
        {
            CStringBuffer* made = createImmortal(source, length);
            if (!made)
                return nullptr;
            if (place.compare_exchange_strong(held, made, std::memory_order_acq_rel))
                return made;
            // Another thread filled the place first; nobody has seen ours.
            made->~CStringBuffer();
            core_free(made);
        }
        if (std::strncmp(held->text, source, std::size_t(length)) == 0 && held->text[length] == 0)
            return held;
    }
    return nullptr;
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
