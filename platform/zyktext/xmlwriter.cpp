#include "platform/zyktext/xmlwriter.h"

#include "platform/base/istream.h"
#include "platform/zyktext/istringdictionary.h"
#include "platform/zyktext/textobject.h"
#include "platform/zyktext/unicodetext.h"
#include "platform/zyktext/zyktext.h"

#include <string_view>

namespace Zyk
{

namespace
{

constexpr std::size_t kFlushThresholdBytes = 65536;
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Names are limited to ASCII XML names, which every XML parser reads alike.
bool isNameStart(uchar16 c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':';
}

bool isNameChar(uchar16 c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

bool toName(const IString& name, std::string& out)
{
    const std::u16string& text = TextObject::charsOf(name);
    if (text.empty() || !isNameStart(text[0]))
        return false;
    out.clear();
    for (uchar16 c : text)
    {
        if (!isNameChar(c))
            return false;
        out += char(c);
    }
    return true;
}

bool isHighSurrogate(uchar16 c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(uchar16 c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// XML 1.0 characters: tab, line feed, carriage return, U+0020-U+D7FF, U+E000-U+FFFD and
// surrogate pairs.
bool isXmlText(std::u16string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        uchar16 c = text[i];
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF || isLowSurrogate(c))
            return false;
        if (isHighSurrogate(c))
        {
            if (i + 1 >= text.size() || !isLowSurrogate(text[i + 1]))
                return false;
            ++i;
        }
    }
    return true;
}

void appendEscapedAttribute(std::string& out, std::u16string_view value)
{
    std::string utf8 = Unicode::encode(kEncodingUTF8, value);
    for (char c : utf8)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // Parsers turn literal tabs and line breaks in attribute values into spaces.
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out += c;
            break;
        }
    }
}

// "]]>" cannot stand inside a section, and a carriage return inside one would reach the
// reader as a line feed: both are written between two sections.
void appendCDataSections(std::string& out, std::u16string_view text)
{
    std::string utf8 = Unicode::encode(kEncodingUTF8, text);
    out += "<![CDATA[";
    for (std::size_t i = 0; i < utf8.size(); ++i)
    {
        if (utf8[i] == '\r')
            out += "]]>&#13;<![CDATA[";
        else if (utf8.compare(i, 3, "]]>") == 0)
        {
            out += "]]]]><![CDATA[>";
            i += 2;
        }
        else
            out += utf8[i];
    }
    out += "]]>";
}

} // namespace

tresult XmlWriter::failure()
{
    failed = true;
    return kResultFailed;
}

tresult XmlWriter::beginDocument(IStream* target, uint32 encoding)
{
    if (!target || encoding != kEncodingUTF8 || stream)
        return kResultFailed;
    stream = SharedPtr<IStream>(target);
    buffer.assign(kDeclaration);
    open.clear();
    started = rootClosed = failed = afterCharacterData = false;
    return kResultOk;
}

tresult XmlWriter::endDocument()
{
    bool complete = !failed && stream && open.empty() && rootClosed;
    if (complete)
    {
        buffer += '\n';
        complete = flush();
    }
    stream.reset();
    buffer.clear();
    return complete ? kResultOk : failure();
}

bool XmlWriter::canWriteElement() const
{
    return !failed && stream && !rootClosed;
}

void XmlWriter::beginLine()
{
    if (!afterCharacterData && started)
    {
        buffer += '\n';
        buffer.append(open.size(), '\t');
    }
    afterCharacterData = false;
}

tresult XmlWriter::startElement(const IString& name, const IStringDictionary* attributes, bool empty)
{
    std::string tag;
    if (!canWriteElement() || !toName(name, tag))
        return failure();
    std::string text = "<" + tag;
    std::string attributeName;
    for (int32 i = 0, n = attributes ? attributes->countEntries() : 0; i < n; ++i)
    {
        IString* key = attributes->getKeyAt(i);
        IString* value = attributes->getValueAt(i);
        if (!key || !value || !toName(*key, attributeName))
            return failure();
        const std::u16string& valueText = TextObject::charsOf(*value);
        if (!isXmlText(valueText))
            return failure();
        text += ' ';
        text += attributeName;
        text += "=\"";
        appendEscapedAttribute(text, valueText);
        text += '"';
    }
    text += empty ? "/>" : ">";

    beginLine();
    buffer += text;
    if (!open.empty())
        open.back().hasContent = true;
    started = true;
    if (!empty)
        open.push_back({std::move(tag), false});
    else if (open.empty())
        rootClosed = true;
    return buffer.size() >= kFlushThresholdBytes && !flush() ? failure() : kResultOk;
}

tresult XmlWriter::endElement(const IString& name)
{
    std::string tag;
    if (failed || open.empty() || !toName(name, tag) || tag != open.back().name)
        return failure();
    bool hasContent = open.back().hasContent;
    open.pop_back();
    if (hasContent)
        beginLine();
    buffer += "</" + tag + ">";
    rootClosed = open.empty();
    return kResultOk;
}

tresult XmlWriter::writeCharacterData(const uchar16* text, int32 count)
{
    if (failed || open.empty() || count < 0 || (count > 0 && !text))
        return failure();
    std::u16string_view chars(text, std::size_t(count));
    if (!isXmlText(chars))
        return failure();
    if (count == 0)
        return kResultOk;
    appendCDataSections(buffer, chars);
    open.back().hasContent = true;
    afterCharacterData = true;
    return buffer.size() >= kFlushThresholdBytes && !flush() ? failure() : kResultOk;
}

bool XmlWriter::hasStartedElement() const
{
    return started;
}

bool XmlWriter::flush()
{
    std::size_t done = 0;
    while (done < buffer.size())
    {
        std::size_t piece = std::min<std::size_t>(buffer.size() - done, kFlushThresholdBytes);
        int32 written = stream->write(buffer.data() + done, int32(piece));
        if (written <= 0)
            return false;
        done += std::size_t(written);
    }
    buffer.clear();
    return true;
}

IXmlWriter* CreateXmlWriter()
{
    return new XmlWriter;
}

} // namespace Zyk
