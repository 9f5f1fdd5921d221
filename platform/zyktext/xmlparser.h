// The text library's XML parser behind IXmlParser, on expat. Each parse runs its own expat
// parser; see ixml.h for what the handler is told. Internal.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyktext/ixml.h"

#include <string>

namespace Zyk
{

class XmlParser final : public RefCounted<IXmlParser>
{
public:
    void setHandler(IXmlContentHandler* handler) override;
    tresult parse(IStream* stream) override;
    const char* getErrorText() const override;
    int32 getErrorLine() const override;

private:
    IXmlContentHandler* handler = nullptr;
    std::string errorText;
    int32 errorLine = 0;
};

} // namespace Zyk
