// The text library's counted C-string buffer behind IMutableCString. Internal.
#pragma once

#include "platform/zyktext/imutablecstring.h"

#include <atomic>

namespace Zyk
{

class CStringBuffer final : public IMutableCString
{
public:
    // Copies length bytes of text (text may be null when length is 0).
    CStringBuffer(const char* text, int32 length);
    ~CStringBuffer();
    CStringBuffer(const CStringBuffer&) = delete;
    CStringBuffer& operator=(const CStringBuffer&) = delete;

    bool isValid() const { return text != nullptr; }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    int32 retain() override;
    int32 release() override;
    bool resize(int32 length) override;
    char* getText() override;
    IMutableCString* clone() override;

private:
    std::atomic<int32> count{1};
    char* text = nullptr;
    int32 capacity = 0; // bytes, terminator included
};

} // namespace Zyk
