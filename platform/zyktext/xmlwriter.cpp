#include "platform/zyktext/xmlwriter.h"

#include "platform/base/istream.h"
#include "platform/zyktext/istringdictionary.h"
#include "platform/zyktext/textobject.h"
#include "platform/zyktext/unicodetext.h"
#include "platform/zyktext/zyktext.h"

#include <cstring>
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

bool isName(const char* name)
{
    if (!name || !isNameStart(uchar16(uint8(*name))))
        return false;
    for (const char* c = name; *c; ++c)
        if (!isNameChar(uchar16(uint8(*c))))
            return false;
    return true;
}

bool toName(const char* name, std::string& out)
{
    if (!isName(name))
        return false;
    out.assign(name);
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

// The same characters as isXmlText, in well-formed UTF-8 (no overlong forms, no surrogates).
bool isXmlTextUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        uint8 lead = uint8(text[i]);
        if (lead < 0x80)
        {
            if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r')
                return false;
            ++i;
            continue;
        }
        std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
        if (length == 0 || i + length > text.size())
            return false;
        uint32 code = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
        {
            uint8 next = uint8(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        constexpr uint32 kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            code == 0xFFFE || code == 0xFFFF)
            return false;
        i += length;
    }
    return true;
}

void appendEscapedAttribute(std::string& out, std::string_view utf8)
{
    // Values rarely need an entity: the plain stretches between them go out whole.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i)
    {
        const char* entity = nullptr;
        switch (utf8[i])
        {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        // Parsers turn literal tabs and line breaks in attribute values into spaces.
        case '\t':
            entity = "&#9;";
            break;
        case '\n':
            entity = "&#10;";
            break;
        case '\r':
            entity = "&#13;";
            break;
        default:
            continue;
        }
        out.append(utf8.data() + plain, i - plain);
        out += entity;
        plain = i + 1;
    }
    out.append(utf8.data() + plain, utf8.size() - plain);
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
    int32 count = attributes ? attributes->countEntries() : 0;
    std::vector<std::string> names(std::size_t(count > 0 ? count : 0));
    std::vector<std::string> values(names.size());
    std::vector<XmlAttributeText> texts(names.size());
    for (int32 i = 0; i < count; ++i)
    {
        IString* key = attributes->getKeyAt(i);
        IString* value = attributes->getValueAt(i);
        if (!key || !value || !toName(*key, names[std::size_t(i)]))
            return failure();
        const std::u16string& valueText = TextObject::charsOf(*value);
        // Checked here too: a lone surrogate would not survive the conversion to UTF-8.
        if (!isXmlText(valueText))
            return failure();
        values[std::size_t(i)] = Unicode::encode(kEncodingUTF8, valueText);
        texts[std::size_t(i)] = {names[std::size_t(i)].c_str(), values[std::size_t(i)].data(),
                                 int32(values[std::size_t(i)].size())};
    }
    return writeStartTag(std::move(tag), texts.data(), count, empty);
}

tresult XmlWriter::startElementUtf8(const char* name, const XmlAttributeText* attributes, int32 count,
                                    bool empty)
{
    std::string tag;
    if (!canWriteElement() || !toName(name, tag) || count < 0 || (count > 0 && !attributes))
        return failure();
    return writeStartTag(std::move(tag), attributes, count, empty);
}

tresult XmlWriter::writeStartTag(std::string tag, const XmlAttributeText* attributes, int32 count, bool empty)
{
    // Everything is checked before the first byte goes out, so a refused call leaves no half tag.
    // The tag's size unescaped, so that a tag of thousands of attributes grows the buffer once.
    std::size_t bytes = tag.size() + 2 * open.size() + 4;
    for (int32 i = 0; i < count; ++i)
    {
        const XmlAttributeText& attribute = attributes[i];
        if (!isName(attribute.name) || attribute.valueLength < 0 ||
            (attribute.valueLength > 0 && !attribute.value) ||
            !isXmlTextUtf8(std::string_view(attribute.value, std::size_t(attribute.valueLength))))
            return failure();
        bytes += std::strlen(attribute.name) + std::size_t(attribute.valueLength) + 4;
    }
    buffer.reserve(buffer.size() + bytes);
    beginLine();
    buffer += '<';
    buffer += tag;
    for (int32 i = 0; i < count; ++i)
    {
        buffer += ' ';
        buffer += attributes[i].name;
        buffer += "=\"";
        appendEscapedAttribute(buffer,
                               std::string_view(attributes[i].value, std::size_t(attributes[i].valueLength)));
        buffer += '"';
    }
    buffer += empty ? "/>" : ">";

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
    if (!toName(name, tag))
        return failure();
    return writeEndTag(tag);
}

tresult XmlWriter::endElementUtf8(const char* name)
{
    std::string tag;
    if (!toName(name, tag))
        return failure();
    return writeEndTag(tag);
}

tresult XmlWriter::writeEndTag(const std::string& tag)
{
    if (failed || open.empty() || tag != open.back().name)
        return failure();
    bool hasContent = open.back().hasContent;
    open.pop_back();
    if (hasContent)
        beginLine();
    buffer += "</";
    buffer += tag;
    buffer += '>';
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
