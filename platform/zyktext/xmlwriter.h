// The text library's XML writer behind IXmlWriter: UTF-8 into a buffer that goes to the
// stream in large pieces. See ixml.h for the text it writes. Internal.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/ixml.h"

#include <string>
#include <vector>

namespace Zyk
{

class XmlWriter final : public RefCounted<IXmlWriter>
{
public:
    tresult beginDocument(IStream* stream, uint32 encoding) override;
    tresult endDocument() override;
    tresult startElement(const IString& name, const IStringDictionary* attributes, bool empty) override;
    tresult endElement(const IString& name) override;
    tresult writeCharacterData(const uchar16* text, int32 count) override;
    bool hasStartedElement() const override;
    tresult startElementUtf8(const char* name, const XmlAttributeText* attributes, int32 count,
                             bool empty) override;
    tresult endElementUtf8(const char* name) override;

private:
    struct OpenElement
    {
        std::string name;
        bool hasContent = false;
    };

    SharedPtr<IStream> stream;
    std::string buffer;
    std::vector<OpenElement> open;
    bool started = false;
    bool rootClosed = false;
    bool failed = false;
    // Character data ends without layout after it, so a reader sees exactly the text written.
    bool afterCharacterData = false;

    tresult failure();
    bool canWriteElement() const;
    tresult writeStartTag(std::string tag, const XmlAttributeText* attributes, int32 count, bool empty);
    tresult writeEndTag(const std::string& tag);
    void beginLine();
    bool flush();
};

} // namespace Zyk
