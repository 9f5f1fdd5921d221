// The text library's counted C-string buffer behind IMutableCString. Internal.
//
// The text lives in the same block as the buffer (one allocation per identifier, which the
// archives make by the thousand) until a resize outgrows it; then it moves to its own block.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyktext/imutablecstring.h"

#include <cstddef>

namespace Zyk
{

class CStringBuffer final : public RefCounted<IMutableCString>
{
public:
    // A buffer holding a copy of length bytes of text (text may be null when length is 0);
    // null when memory ran out.
    static CStringBuffer* create(const char* text, int32 length);
    // The same, never freed (an interned constant): it counts as held by others for good, so
    // every holder that wants to change it copies it first, and its holders share it without
    // changing a count (an atomic step each time, on memory every thread reads).
    static CStringBuffer* createImmortal(const char* text, int32 length);
    // The process's one copy of a name that documents repeat (see SharedName); null
    // when the name is too long or its places in the table are taken by other names.
    static CStringBuffer* sharedName(const char* text, int32 length);
    CStringBuffer(const CStringBuffer&) = delete;
    CStringBuffer& operator=(const CStringBuffer&) = delete;

    int32 retain() override { return immortal ? kImmortalCount : RefCounted::retain(); }
    int32 release() override { return immortal ? kImmortalCount : RefCounted::release(); }

    bool resize(int32 length) override;
    char* getText() override;
    IMutableCString* clone() override;

    static void operator delete(void* block);

private:
    static constexpr int32 kImmortalCount = 0x10000000;

    char* text = nullptr;
    int32 capacity = 0; // bytes, terminator included
    bool immortal = false;

    CStringBuffer(char* storage, int32 capacity);
    ~CStringBuffer() override;

    char* inlineStorage() { return reinterpret_cast<char*>(this + 1); }
};

// The interned buffer of a literal (see GetConstantCString); null for null or "".
CStringBuffer* GetConstantCStringBuffer(const char* literal);

} // namespace Zyk
