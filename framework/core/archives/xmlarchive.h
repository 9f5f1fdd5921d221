// XmlArchive: the XML form of attribute trees, used by settings files, storable objects,
// package members and presets.
//
// A list is one element: its number and string values are the element's XML attributes (named
// by their IDs), its objects are child elements in list order. An object element is named by
// the class's persistent name (else its class name) and holds the list that its save wrote; a
// plain Attributes value is an "Attributes" element holding the list itself. An object under
// an ID carries it as "x:id". A queue under an ID is a "List" element with that "x:id" holding
// one element per queued object; the queue under the empty ID writes its objects straight
// into the enclosing element. Values keep their text form; a string that reads as a number
// of another text form ("007", "2.50"), or that begins with the marker U+FFF9 itself, is
// written with U+FFF9 in front, so it reads back as the same string. A string that is exactly
// a number's text form ("42") reads back as that number, and a float without a fraction as
// an integer.
//
// Reading creates each object element's class by its name (within the archive's class filter
// and depth, see Archive). An element naming a class that cannot be created is skipped with
// everything inside it, with a debug warning; so is an object whose load fails. The rest of the
// document is still read. Conditional sections skip whole elements (see XmlParserClient).
//
// One thread, one save or load at a time.
#pragma once

#include "framework/core/archives/archive.h"

namespace Zyk
{

struct IUrl;

class XmlArchive : public Archive
{
public:
    enum Options : int32
    {
        // A stream-valued entry "CDATA" is written as the element's character data, and
        // character data read is collected into such an entry (a MemoryStream of UTF-16 units).
        kCharacterData = 1,
        // The root element declares the namespace prefix "xmlns:x".
        kNamespace = 2,
    };

    // The URI that "xmlns:x" declares.
    static constexpr const char* kNamespaceUri = "urn:vantorin:zyk:archive";
    // The first character of a string value that would otherwise read back as a number.
    static constexpr uchar16 kStringMarker = 0xFFF9;

    XmlArchive(IStream& stream, Attributes* context, const CString& name);

    bool saveAttributes(const CString& rootName, const Attributes& attributes) override;
    // Fails when the document is malformed or its root element is not named rootName.
    bool loadAttributes(const CString& rootName, Attributes& attributes) override;
};

// Whole objects under the root name of their class (persistent name, else class name).
bool loadFromXmlStream(Object& object, IStream& stream, int32 options);
bool saveToXmlStream(const Object& object, IStream& stream, int32 options);
// False when the file cannot be opened for reading.
bool loadFromXmlFile(Object& object, const IUrl& url, int32 options);

} // namespace Zyk
