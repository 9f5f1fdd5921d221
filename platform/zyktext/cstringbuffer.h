// The text library's counted C-string buffer behind IMutableCString. Internal.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyktext/imutablecstring.h"

namespace Zyk
{

class CStringBuffer final : public RefCounted<IMutableCString>
{
public:
    // Copies length bytes of text (text may be null when length is 0).
    CStringBuffer(const char* text, int32 length);
    ~CStringBuffer();
    CStringBuffer(const CStringBuffer&) = delete;
    CStringBuffer& operator=(const CStringBuffer&) = delete;

    bool isValid() const { return text != nullptr; }

    bool resize(int32 length) override;
    char* getText() override;
    IMutableCString* clone() override;

private:
    char* text = nullptr;
    int32 capacity = 0; // bytes, terminator included
};

} // namespace Zyk
