// The text library's XML parser behind IXmlParser, on expat. Each parse runs its own expat
// parser; see ixml.h for what the handler is told. Internal.
#pragma once

#include "platform/zyktext/ixml.h"

#include <atomic>
#include <string>

namespace Zyk
{

class XmlParser final : public IXmlParser
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    int32 retain() override;
    int32 release() override;

    void setHandler(IXmlContentHandler* handler) override;
    tresult parse(IStream* stream) override;
    const char* getErrorText() const override;
    int32 getErrorLine() const override;

private:
    std::atomic<int32> count{1};
    IXmlContentHandler* handler = nullptr;
    std::string errorText;
    int32 errorLine = 0;
};

} // namespace Zyk
