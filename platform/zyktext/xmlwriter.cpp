#include "platform/zyktext/xmlwriter.h"

#include "platform/base/istream.h"
#include "platform/zyktext/istringdictionary.h"
#include "platform/zyktext/textobject.h"
#include "platform/zyktext/unicodetext.h"
#include "platform/zyktext/zyktext.h"

#include <algorithm>
#include <array>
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
    const TextChars& text = TextObject::charsOf(name);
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

// The length of a name, 0 when it is none: its check and its strlen in one walk.
std::size_t nameLength(const char* name)
{
    if (!name || !isNameStart(uchar16(uint8(*name))))
        return 0;
    const char* c = name;
    for (; *c; ++c)
        if (!isNameChar(uchar16(uint8(*c))))
            return 0;
    return std::size_t(c - name);
}

bool toName(const char* name, std::string& out)
{
    const std::size_t length = nameLength(name);
    if (length == 0)
        return false;
    out.assign(name, length);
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

// The length of the well-formed UTF-8 sequence of an XML character that starts at text[i] with
// a byte from 0x80 (no overlong forms, no surrogates, no U+FFFE or U+FFFF); 0 when there is none.
std::size_t xmlSequenceLength(std::string_view text, std::size_t i)
{
    const uint8 lead = uint8(text[i]);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    uint32 code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
    {
        const uint8 next = uint8(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    constexpr uint32 kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF)
        return 0;
    return length;
}

// What an attribute value's byte asks of the writer.
enum ByteKind : uint8
{
    kPlain,    // ASCII that stands as it is
    kEntity,   // written as an entity
    kRefused,  // a control character XML does not allow
    kSequence, // the start (or, misplaced, the middle) of a UTF-8 sequence
};

constexpr std::array<uint8, 256> makeByteKinds()
{
    std::array<uint8, 256> kinds{};
    for (int b = 0; b < 0x20; ++b)
        kinds[std::size_t(b)] = kRefused;
    for (int b = 0x80; b < 0x100; ++b)
        kinds[std::size_t(b)] = kSequence;
    for (char c : {'&', '<', '>', '"', '\t', '\n', '\r'})
        kinds[uint8(c)] = kEntity;
    return kinds;
}

constexpr std::array<uint8, 256> kByteKinds = makeByteKinds();

const char* entityOf(char c)
{
    switch (c)
    {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    // Parsers turn literal tabs and line breaks in attribute values into spaces.
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    default:
        return "&#13;";
    }
}

// Appends a value with its entities; false when it is no well-formed UTF-8 of XML characters.
// Checked and escaped in one walk: values rarely need an entity, and the plain stretches
// between them go out whole.
bool appendEscapedAttribute(std::string& out, std::string_view utf8)
{
    std::size_t plain = 0;
    for (std::size_t i = 0; i < utf8.size();)
    {
        switch (kByteKinds[uint8(utf8[i])])
        {
        case kPlain:
            ++i;
            continue;
        case kSequence:
        {
            const std::size_t length = xmlSequenceLength(utf8, i);
            if (length == 0)
                return false;
            i += length;
            continue;
        }
        case kRefused:
            return false;
        default:
            out.append(utf8.data() + plain, i - plain);
            out += entityOf(utf8[i]);
            plain = ++i;
        }
    }
    out.append(utf8.data() + plain, utf8.size() - plain);
    return true;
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
        const TextChars& valueText = TextObject::charsOf(*value);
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
    // Written while checked; a refused attribute takes back what the call wrote, so a refused
    // call leaves no half tag (and the writer refuses everything after it).
    const std::size_t mark = buffer.size();
    const bool markAfterCharacterData = afterCharacterData;
    auto refuse = [&]
    {
        buffer.resize(mark);
        afterCharacterData = markAfterCharacterData;
        return failure();
    };
    // Room for the values and typical names at once, so that a tag of thousands of attributes
    // grows the buffer about once.
    std::size_t bytes = tag.size() + open.size() + 4;
    for (int32 i = 0; i < count; ++i)
        bytes += std::size_t(std::max(attributes[i].valueLength, 0)) + 16;
    buffer.reserve(buffer.size() + bytes);
    beginLine();
    buffer += '<';
    buffer += tag;
    for (int32 i = 0; i < count; ++i)
    {
        const XmlAttributeText& attribute = attributes[i];
        const std::size_t name = nameLength(attribute.name);
        if (name == 0 || attribute.valueLength < 0 || (attribute.valueLength > 0 && !attribute.value))
            return refuse();
        buffer += ' ';
        buffer.append(attribute.name, name);
        buffer += "=\"";
        if (!appendEscapedAttribute(buffer,
                                    std::string_view(attribute.value, std::size_t(attribute.valueLength))))
            return refuse();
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
