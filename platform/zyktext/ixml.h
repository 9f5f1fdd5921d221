// The text library's XML reader and writer interfaces.
//
// Reading is streaming: the parser walks a document once and calls a content handler for
// every element start and end and for character data, in document order. It is built on
// expat and reads any encoding expat knows; names arrive as written, with no namespace
// processing ("x:id" stays "x:id").
//
// What the parser reports:
// - Character data arrives in one call per text run between two tags (or a tag and a
//   condition); comments and CDATA section markers do not end a run, and character and
//   entity references arrive expanded. A run that is only white space and holds no CDATA
//   section is layout and is not reported; a run with a CDATA section is reported whole, even
//   when it is only white space.
// - Conditional markup: the processing instruction "condition" carries one or more pairs
//   key="value" (single quotes work too; values are taken as written, without entity
//   expansion). Each pair is reported to the handler's `condition`, in document order, before
//   anything that follows it. What a condition means is the handler's business; by the
//   framework's convention a condition governs the content after it up to the next
//   condition, an empty value keeps the content, and the key prefixes "nested:" and "not:"
//   refine it:
//       <Settings>
//         <?condition language="de"?>
//         <Option name="only in German"/>
//         <?condition language=""?>
//         <Option name="everywhere"/>
//       </Settings>
//   Any other processing instruction is ignored. A "condition" whose text is not a list of
//   such pairs makes the document malformed.
//
// Bounds: elements nest at most kXmlMaxDepth deep; entities declared in a DTD may not be
// external, references to undeclared entities fail, and expat's protection against
// exponential entity expansion is on. A malformed, unbalanced or truncated document fails the
// parse; the handler may have seen events up to the fault.
#pragma once

#include "platform/zyktext/istring.h"

namespace Zyk
{

struct IStream;
struct IStringDictionary;

constexpr int32 kXmlMaxDepth = 256;

// One attribute for IXmlWriter::startElementUtf8: an ASCII XML name (null-terminated) and a
// UTF-8 value of valueLength bytes, borrowed for the call.
struct XmlAttributeText
{
    const char* name;
    const char* value;
    int32 valueLength;
};

// Implemented by readers. Every event answers 0 to go on; any other answer stops the parse.
struct IXmlContentHandler : IUnknown
{
    // The attributes in document order; borrowed for the call.
    virtual tresult startElement(const IString& name, const IStringDictionary& attributes) = 0;
    virtual tresult endElement(const IString& name) = 0;
    // count UTF-16 units; the text is not terminated.
    virtual tresult characters(const uchar16* text, int32 count) = 0;
    // One pair of conditional markup (see above).
    virtual tresult condition(const IString& key, const IString& value) = 0;

    // {9982803E-592B-480B-9AC4-4F04C908F46E}
    ZYK_DECLARE_IID(0x9982803E, 0x592B, 0x480B, 0x9A, 0xC4, 0x4F, 0x04, 0xC9, 0x08, 0xF4, 0x6E)
};

// Optional beside IXmlContentHandler (asked for once per parse): element starts and ends with
// the name and attributes in UTF-8 as the document holds them, so a reader that keeps bytes
// makes no text objects and no dictionary per element. Characters and conditions still go to
// IXmlContentHandler. Names are terminated; everything is borrowed for the call.
struct IXmlUtf8ContentHandler : IUnknown
{
    virtual tresult startElementUtf8(const char* name, const XmlAttributeText* attributes, int32 count) = 0;
    virtual tresult endElementUtf8(const char* name) = 0;
    // Asked once per parse: false when every characters event would be answered kResultOk and
    // dropped, so the parser need not collect and decode the text between elements.
    virtual bool wantsCharacters() = 0;

    // {6D1F0B2A-53C4-4E8B-A1D7-2F9C84E06B35}
    ZYK_DECLARE_IID(0x6D1F0B2A, 0x53C4, 0x4E8B, 0xA1, 0xD7, 0x2F, 0x9C, 0x84, 0xE0, 0x6B, 0x35)
};

// Made by CreateXmlParser; reusable for several documents, one at a time.
struct IXmlParser : IUnknown
{
    // Not retained: the handler usually owns the parser, and outlives every parse.
    virtual void setHandler(IXmlContentHandler* handler) = 0;
    // Reads the stream to its end. kResultOk for a whole, well-formed document;
    // kResultAborted when the handler stopped it; kResultFailed without a handler, for a
    // malformed or too deeply nested document, or when the stream cannot be read.
    virtual tresult parse(IStream* stream) = 0;
    // After a failed parse: a short English description and the 1-based line (0 when the
    // failure has no place in the text, such as a stop by the handler).
    virtual const char* getErrorText() const = 0;
    virtual int32 getErrorLine() const = 0;

    // {5E9F5261-ADC9-4914-ADA7-26EC33ABC540}
    ZYK_DECLARE_IID(0x5E9F5261, 0xADC9, 0x4914, 0xAD, 0xA7, 0x26, 0xEC, 0x33, 0xAB, 0xC5, 0x40)
};

// Made by CreateXmlWriter. Writes UTF-8 with an XML declaration, one element per line,
// indented by tabs; character data sits between the tags with no layout around it, so the
// parser above hands back exactly the text written. Text and attribute values are escaped.
// Names must be ASCII XML names (letters, digits, "_", ":", "-" and ".", starting with a
// letter, "_" or ":"). Characters that XML 1.0 cannot carry (control characters other than
// tab, line feed and carriage return) fail the call rather than produce a document that
// cannot be read back. Output is buffered and reaches the stream at the latest in
// endDocument. After a failure every further call fails.
struct IXmlWriter : IUnknown
{
    // Only the encoding 'UTF8' is written. The stream is retained until endDocument.
    virtual tresult beginDocument(IStream* stream, uint32 encoding) = 0;
    // Fails when an element is still open or none was written.
    virtual tresult endDocument() = 0;
    // attributes may be null. An empty element is closed at once and takes no endElement.
    virtual tresult startElement(const IString& name, const IStringDictionary* attributes, bool empty) = 0;
    // Fails unless name is the innermost open element.
    virtual tresult endElement(const IString& name) = 0;
    // A CDATA section inside the innermost open element; "]]>" in the text is split over two
    // sections, so any text comes back unchanged.
    virtual tresult writeCharacterData(const uchar16* text, int32 count) = 0;
    // False until the document's first element has been started.
    virtual bool hasStartedElement() const = 0;
    // As startElement and endElement with the texts already in UTF-8: the same bytes reach the
    // document without a UTF-16 copy in between. Names are null-terminated; a value that is not
    // well-formed UTF-8 fails the call as a character XML cannot carry does.
    virtual tresult startElementUtf8(const char* name, const XmlAttributeText* attributes, int32 count,
                                     bool empty) = 0;
    virtual tresult endElementUtf8(const char* name) = 0;

    // {C67D3546-E10E-46F0-BA46-7F13A676AADF}
    ZYK_DECLARE_IID(0xC67D3546, 0xE10E, 0x46F0, 0xBA, 0x46, 0x7F, 0x13, 0xA6, 0x76, 0xAA, 0xDF)
};

} // namespace Zyk
