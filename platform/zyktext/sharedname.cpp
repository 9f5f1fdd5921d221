#include "platform/zyktext/sharedname.h"

#include "platform/zyktext/cstringbuffer.h"

namespace Zyk
{

namespace
{

// A CString over a shared name's buffer, which counts nothing: the buffer is never freed.
class SharedNameText : public CString
{
public:
    explicit SharedNameText(CStringBuffer& shared)
    {
        buffer = &shared;
        text = shared.getText();
    }
};

} // namespace

CString SharedName(const char* name, int32 length)
{
    CStringBuffer* shared = CStringBuffer::sharedName(name, length);
    return shared ? CString(SharedNameText(*shared)) : CString();
}

} // namespace Zyk
