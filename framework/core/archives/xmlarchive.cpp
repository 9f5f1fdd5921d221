#include "framework/core/archives/xmlarchive.h"

#include "framework/core/archives/attributequeue.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/recentnames.h"
#include "framework/core/archives/storage.h"
#include "framework/core/archives/xmlparserclient.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/debug.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/istringdictionary.h"
#include "platform/zyktext/recenttexts.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/utf8.h"
#include "platform/zyktext/zyktext.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace Zyk
{

namespace
{

constexpr const char* kListElement = "List";
constexpr const char* kIdAttribute = "x:id";
constexpr const char* kNamespaceAttribute = "xmlns:x";

// Whether an attribute is the format's own, not a value of the list. Asked of every attribute
// read: the names of values seldom start with the letter that both of the format's share.
bool isIdAttribute(const char* name)
{
    return name[0] == 'x' && std::strcmp(name, kIdAttribute) == 0;
}

bool isFormatAttribute(const char* name)
{
    return name[0] == 'x' &&
           (std::strcmp(name, kIdAttribute) == 0 || std::strcmp(name, kNamespaceAttribute) == 0);
}
constexpr const char* kCharacterDataID = "CDATA";
constexpr const char* kAttributesElement = "Attributes";
// Room set aside per value before a list is written: a number's shortest text mostly fits.
constexpr std::size_t kTypicalValueBytes = 12;

// The XML attribute text of a value that is no object.
String attributeText(const Variant& value)
{
    String text;
    value.toString(text);
    if (value.getType() != VariantData::kString)
        return text;
    bool marked = text.length() > 0 && text.charAt(0) == XmlArchive::kStringMarker;
    if (!marked)
    {
        Variant parsed;
        parsed.parse(text);
        if (parsed.getType() == VariantData::kInt || parsed.getType() == VariantData::kFloat)
        {
            String numberText;
            parsed.toString(numberText);
            marked = numberText != text;
        }
    }
    if (!marked)
        return text;
    const uchar16 marker = XmlArchive::kStringMarker;
    String result;
    result.append(&marker, 1);
    result.append(text);
    return result;
}

// Whether a text comes through the conversion to a terminated UTF-8 string unchanged: no
// U+0000 (which would end it) and no unpaired surrogate (which would be replaced).
bool convertsWhole(const String& text)
{
    const uchar16* chars = text.getChars();
    for (int32 i = 0, length = text.length(); i < length; ++i)
    {
        uchar16 c = chars[i];
        if (c == 0 || (c >= 0xDC00 && c <= 0xDFFF))
            return false;
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 1 >= length || chars[i + 1] < 0xDC00 || chars[i + 1] > 0xDFFF)
                return false;
            ++i;
        }
    }
    return true;
}

// Whether a text could read back as a number: the only characters of a number's text are
// digits, signs, points and exponents. Any other character makes it a plain text.
bool mayReadAsNumber(const uchar16* chars, int32 length)
{
    for (int32 i = 0; i < length; ++i)
    {
        const uchar16 c = chars[i];
        if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E'))
            return false;
    }
    return length > 0;
}

// A text's UTF-8 form straight into the output. Only for texts that convert whole (no U+0000,
// no unpaired surrogate): the bytes are then those of the general conversion, without the
// temporary texts and buffers it takes on its way.
void appendUtf8Of(std::string& out, const uchar16* chars, int32 length)
{
    for (int32 i = 0; i < length; ++i)
    {
        char32_t c = chars[i];
        if (c >= 0xD800 && c <= 0xDBFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[++i] - 0xDC00);
        appendUtf8(out, c);
    }
}

void appendWholeText(std::string& out, const String& text)
{
    if (convertsWhole(text))
        appendUtf8Of(out, text.getChars(), text.length());
    else
        out += '\0'; // which the writer refuses: the save fails rather than lose characters
}

// The UTF-8 XML attribute text of a value that is no object. Numbers are written as their
// ASCII text straight away; so are texts that need no marker, which are most of them.
void appendAttributeText(std::string& out, const Variant& value)
{
    char digits[64];
    std::to_chars_result result{};
    switch (value.getType())
    {
    case VariantData::kInt:
        result = std::to_chars(digits, digits + sizeof(digits), value.asInt64());
        out.append(digits, result.ptr);
        return;
    case VariantData::kFloat:
        result = std::to_chars(digits, digits + sizeof(digits), value.asDouble());
        out.append(digits, result.ptr);
        return;
    case VariantData::kString:
    {
        // Texts of a tree are mostly names and labels: neither marked nor number-like, they
        // skip the parse that tells whether a marker is needed.
        const String text = value.asString();
        const uchar16* chars = text.getChars();
        const int32 length = text.length();
        if ((length == 0 || chars[0] != XmlArchive::kStringMarker) && !mayReadAsNumber(chars, length))
        {
            appendWholeText(out, text);
            return;
        }
        break;
    }
    default:
        break;
    }
    appendWholeText(out, attributeText(value));
}

// An ID as the "x:id" value. IDs are ASCII; other bytes keep the Latin-1 reading that IDs
// have everywhere else.
void appendIdText(std::string& out, const CString& id)
{
    const char* text = id.str();
    std::size_t length = std::strlen(text);
    if (std::all_of(text, text + length, [](char c) { return uint8(c) < 0x80; }))
        out.append(text, length);
    else
    {
        MutableCString utf8(String(text), kEncodingUTF8);
        out.append(utf8.str(), std::size_t(utf8.length()));
    }
}

class Writer
{
public:
    Writer(XmlArchive& archive, IXmlWriter& writer) : archive(archive), writer(writer) {}

    bool writeList(const Attributes& list, const char* elementName, const CString& id, int32 depth);

private:
    XmlArchive& archive;
    IXmlWriter& writer;
    // Reused from element to element: the values' bytes and where each one starts.
    std::string values;
    std::vector<std::size_t> valueEnds;
    std::vector<XmlAttributeText> texts;

    bool writeQueue(const AttributeQueue& queue, const CString& id, int32 depth);
    bool writeObject(IUnknown* value, const CString& id, int32 depth);
    bool writeCharacterData(IUnknown* value);
};

bool Writer::writeList(const Attributes& list, const char* elementName, const CString& id, int32 depth)
{
    if (depth > archive.getMaxDepth())
        return false;
    values.clear();
    valueEnds.clear();
    texts.clear();
    auto add = [&](const char* name)
    {
        valueEnds.push_back(values.size());
        texts.push_back({name, nullptr, 0});
    };
    if ((archive.getOptions() & XmlArchive::kNamespace) && !writer.hasStartedElement())
    {
        values += XmlArchive::kNamespaceUri;
        add(kNamespaceAttribute);
    }
    if (!id.isEmpty())
    {
        appendIdText(values, id);
        add(kIdAttribute);
    }

    // Room for a list of thousands of numbers at once: the growth of three arrays was a good
    // part of a large preset's save.
    const std::size_t room = std::size_t(list.countAttributes()) + texts.size();
    texts.reserve(room);
    valueEnds.reserve(room);
    values.reserve(values.size() + room * kTypicalValueBytes);
    bool hasObjects = false;
    for (int32 i = 0, count = list.countAttributes(); i < count; ++i)
    {
        const AttributeEntry* entry = list.getAttributeAt(i);
        const Variant& value = entry->getValue();
        if (value.getType() == VariantData::kObject)
        {
            hasObjects = true;
            continue;
        }
        appendAttributeText(values, value);
        add(entry->getID().str());
    }
    // The values' buffer has stopped growing: now their places are final.
    for (std::size_t i = 0, begin = 0; i < texts.size(); ++i)
    {
        texts[i].value = values.data() + begin;
        texts[i].valueLength = int32(valueEnds[i] - begin);
        begin = valueEnds[i];
    }
    if (writer.startElementUtf8(elementName, texts.data(), int32(texts.size()), !hasObjects) != kResultOk)
        return false;
    if (!hasObjects)
        return true;

    for (int32 i = 0, count = list.countAttributes(); i < count; ++i)
    {
        const AttributeEntry* entry = list.getAttributeAt(i);
        const Variant& value = entry->getValue();
        if (value.getType() != VariantData::kObject)
            continue;
        bool written = true;
        if (const auto* queue = unknown_cast<AttributeQueue>(value.getObject()))
            written = writeQueue(*queue, entry->getID(), depth);
        else if (entry->getID() == kCharacterDataID)
            written =
                !(archive.getOptions() & XmlArchive::kCharacterData) || writeCharacterData(value.getObject());
        else
            written = writeObject(value.getObject(), entry->getID(), depth);
        if (!written)
            return false;
    }
    return writer.endElementUtf8(elementName) == kResultOk;
}

bool Writer::writeQueue(const AttributeQueue& queue, const CString& id, int32 depth)
{
    if (queue.count() == 0)
        return true;
    if (!id.isEmpty())
    {
        values.clear();
        appendIdText(values, id);
        XmlAttributeText idText{kIdAttribute, values.data(), int32(values.size())};
        if (writer.startElementUtf8(kListElement, &idText, 1, false) != kResultOk)
            return false;
        depth++;
    }
    for (int32 i = 0, count = queue.count(); i < count; ++i)
    {
        const auto* entry = unknown_cast<Attribute>(static_cast<IObject*>(queue.at(i)));
        if (!entry || entry->getValue().getType() != VariantData::kObject)
            return false;
        if (!writeObject(entry->getValue().getObject(), CString(), depth))
            return false;
    }
    return id.isEmpty() || writer.endElementUtf8(kListElement) == kResultOk;
}

bool Writer::writeObject(IUnknown* value, const CString& id, int32 depth)
{
    Object* object = Object::castFrom(value);
    if (!object)
        return false;
    if (object->isClass(Attributes::kClass))
        return writeList(*static_cast<Attributes*>(object), kAttributesElement, id, depth + 1);
    SharedPtr<Attributes> saved = SharedPtr<Attributes>::adopt(new Attributes);
    if (!object->save(Storage(*saved, &archive)))
        return false;
    return writeList(*saved, object->getMetaClass().getRegistryName(), id, depth + 1);
}

bool Writer::writeCharacterData(IUnknown* value)
{
    UnknownPtr<IStream> stream(value);
    if (!stream)
        return false;
    // Copied out: the stream's bytes need not be aligned for UTF-16 units.
    std::vector<uchar16> units;
    UnknownPtr<IMemoryStream> memory(value);
    if (memory)
    {
        int64 size = memory->getDataSize();
        if (size < 0 || size / 2 > std::numeric_limits<int32>::max())
            return false;
        units.resize(size_t(size / 2));
        if (!units.empty())
            std::memcpy(units.data(), memory->getDataPointer(), units.size() * 2);
    }
    else
    {
        if (stream->seek(0, IStream::kSeekSet) != 0)
            return false;
        uchar16 piece[512];
        int32 read = 0;
        while ((read = stream->read(piece, int32(sizeof(piece)))) > 0)
            units.insert(units.end(), piece, piece + read / 2);
    }
    return writer.writeCharacterData(units.data(), int32(units.size())) == kResultOk;
}

// The reader: a stack of open elements over the target list.
class Reader : public XmlParserClient
{
public:
    Reader(XmlArchive& archive, const CString& rootName, Attributes& target)
        : archive(archive), rootName(rootName), target(target)
    {
    }

    // After a parse: the root element was read and closed.
    bool isComplete() const { return rootClosed; }

protected:
    tresult onStartElement(const IString& name, const IStringDictionary& attributes) override;
    tresult onEndElement(const IString& name) override;
    tresult onCharacters(const uchar16* text, int32 count) override;
    bool readsUtf8() const override { return true; }
    bool readsCharacters() const override { return archive.getOptions() & XmlArchive::kCharacterData; }
    tresult onStartElementUtf8(const char* name, const XmlAttributeText* attributes, int32 count) override;
    tresult onEndElementUtf8(const char* name) override;

private:
    enum Kind
    {
        kRoot,
        kObject,
        kList,
    };
    struct Entry
    {
        Kind kind;
        SharedPtr<Attributes> list;
        MutableCString name; // an object's class name, ASCII; empty for a plain list
        MutableCString id;
        // The queue the element's children went to so far: found once, not for each child.
        AttributeQueue* children = nullptr;
    };

    XmlArchive& archive;
    MutableCString rootName;
    Attributes& target;
    std::vector<Entry> stack;
    bool rootClosed = false;
    // Element and attribute names repeat from element to element: they share their IDs.
    mutable RecentNames recentNames;
    // And so do many values (labels, list entries): equal ones share one text object.
    mutable RecentTexts recentTexts;

    void readAttributes(Attributes& list, const XmlAttributeText* attributes, int32 count) const;
    // A plain list is the element's own: the entry's reference goes with it.
    SharedPtr<Object> makeObject(Entry& entry) const;
    void attach(Entry& parent, Object* object, const MutableCString& id);
};

tresult Reader::onStartElement(const IString& name, const IStringDictionary& attributes)
{
    // Only reached by a parser without the UTF-8 events: the same in UTF-8.
    auto utf8 = [](IString* text) { return std::string(MutableCString(String(text), kEncodingUTF8).str()); };
    std::vector<std::string> texts;
    for (int32 i = 0, count = attributes.countEntries(); i < count; ++i)
    {
        texts.push_back(utf8(attributes.getKeyAt(i)));
        texts.push_back(utf8(attributes.getValueAt(i)));
    }
    std::vector<XmlAttributeText> list;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
        list.push_back({texts[i].c_str(), texts[i + 1].c_str(), int32(texts[i + 1].size())});
    return onStartElementUtf8(utf8(const_cast<IString*>(&name)).c_str(), list.data(), int32(list.size()));
}

tresult Reader::onEndElement(const IString&)
{
    return onEndElementUtf8("");
}

tresult Reader::onStartElementUtf8(const char* name, const XmlAttributeText* attributes, int32 count)
{
    if (stack.empty())
    {
        if (rootClosed || idOfName(name, int32(std::strlen(name))) != rootName)
            return kResultFalse;
        stack.push_back({kRoot, SharedPtr<Attributes>(&target), MutableCString(), MutableCString()});
        readAttributes(target, attributes, count);
        return kResultOk;
    }
    if (int32(stack.size()) >= archive.getMaxDepth())
    {
        debugWarning("XmlArchive: elements nest deeper than %d\n", int(archive.getMaxDepth()));
        return kResultFalse;
    }
    MutableCString id;
    for (int32 i = 0; i < count; ++i)
        if (isIdAttribute(attributes[i].name))
            id = idOfName(attributes[i].value, attributes[i].valueLength);
    if (std::strcmp(name, kListElement) == 0)
    {
        stack.push_back({kList, stack.back().list, MutableCString(), std::move(id)});
        return kResultOk;
    }
    // Most elements are plain lists, which need no class name.
    const bool plainList = std::strcmp(name, kAttributesElement) == 0;
    stack.push_back({kObject, SharedPtr<Attributes>::adopt(new Attributes),
                     plainList ? MutableCString() : recentNames.idFor(name, int32(std::strlen(name))),
                     std::move(id)});
    readAttributes(*stack.back().list, attributes, count);
    return kResultOk;
}

tresult Reader::onEndElementUtf8(const char*)
{
    if (stack.empty())
        return kResultFalse;
    // Left on the stack until it is attached to its parent below it.
    Entry& entry = stack.back();
    if (entry.kind == kRoot)
        rootClosed = true;
    const bool attaches = entry.kind == kObject && stack.size() > 1;
    if (attaches)
        if (SharedPtr<Object> object = makeObject(entry))
            attach(stack[stack.size() - 2], object.detach(), entry.id);
    const bool orphan = entry.kind == kObject && !attaches;
    stack.pop_back();
    return orphan ? kResultFalse : kResultOk;
}

tresult Reader::onCharacters(const uchar16* text, int32 count)
{
    if (!(archive.getOptions() & XmlArchive::kCharacterData) || stack.empty() || count <= 0)
        return kResultOk;
    Attributes& list = *stack.back().list;
    Variant existing;
    UnknownPtr<IStream> stream;
    if (list.getAttribute(existing, kCharacterDataID))
        stream = UnknownPtr<IStream>(existing.getObject());
    if (!stream)
    {
        Variant created;
        created.setObject(static_cast<IStream*>(new MemoryStream(MemoryStream::kDefaultGrowStep)));
        list.setAttribute(kCharacterDataID, created, IAttributes::kTake);
        stream = UnknownPtr<IStream>(created.getObject());
    }
    int64 bytes = int64(count) * 2;
    return (bytes <= std::numeric_limits<int32>::max() && stream->write(text, int32(bytes)) == bytes)
               ? kResultOk
               : kResultFalse;
}

// A value as the writer wrote it: a marked string, else a number or a string by its text.
Variant attributeValueUtf8(const char* text, int32 length, RecentTexts& texts)
{
    static constexpr char kMarkerUtf8[] = "\xEF\xBF\xB9"; // kStringMarker
    static_assert(XmlArchive::kStringMarker == 0xFFF9);
    Variant value;
    if (length >= 3 && std::memcmp(text, kMarkerUtf8, 3) == 0)
        value = Variant::held(String::fromUTF8(text + 3, length - 3));
    else
        ParseVariantUtf8(value, text, length, texts);
    return value;
}

void Reader::readAttributes(Attributes& list, const XmlAttributeText* attributes, int32 count) const
{
    for (int32 i = 0; i < count; ++i)
    {
        const XmlAttributeText& attribute = attributes[i];
        // The namespace declaration belongs to the format, not to the list.
        if (isFormatAttribute(attribute.name))
            continue;
        list.setAttributeTaking(recentNames.idFor(attribute.name, int32(std::strlen(attribute.name))),
                                attributeValueUtf8(attribute.value, attribute.valueLength, recentTexts));
    }
}

SharedPtr<Object> Reader::makeObject(Entry& entry) const
{
    if (entry.name.isEmpty())
        return SharedPtr<Object>::adopt(entry.list.detach());
    const MutableCString& className = entry.name;
    SharedPtr<Object> object = archive.createObject(className.str());
    if (object && !object->load(Storage(*entry.list, &archive)))
    {
        debugWarning("XmlArchive: an object of class \"%s\" did not load; it is skipped\n", className.str());
        return {};
    }
    return object;
}

void Reader::attach(Entry& top, Object* object, const MutableCString& id)
{
    Variant value;
    value.setObject(static_cast<IObject*>(object));
    if (top.kind != kList && !id.isEmpty())
    {
        top.list->setAttribute(id, value, IAttributes::kTake);
        return;
    }
    if (top.children)
    {
        top.children->enqueue(value, IAttributes::kTake);
        return;
    }
    // Only this reader changes the list while the element is open, so the queue it made or
    // found stays the one under that ID.
    const CString& queueID = top.kind == kList ? top.id : CString();
    top.list->queueAttribute(queueID, value, IAttributes::kTake);
    const AttributeEntry* made = top.list->findAttribute(queueID);
    top.children = made ? unknown_cast<AttributeQueue>(made->getValue().getObject()) : nullptr;
}

const char* rootNameOf(const Object& object)
{
    return object.getMetaClass().getRegistryName();
}

} // namespace

XmlArchive::XmlArchive(IStream& stream, Attributes* context, const CString& name)
    : Archive(stream, context, name)
{
}

bool XmlArchive::saveAttributes(const CString& rootName, const Attributes& attributes)
{
    SharedPtr<IXmlWriter> writer = SharedPtr<IXmlWriter>::adopt(CreateXmlWriter());
    if (!writer || writer->beginDocument(&getStream(), kEncodingUTF8) != kResultOk)
        return false;
    if (!Writer(*this, *writer).writeList(attributes, rootName.str(), CString(), 1))
        return false;
    return writer->endDocument() == kResultOk;
}

bool XmlArchive::loadAttributes(const CString& rootName, Attributes& attributes)
{
    Reader reader(*this, rootName, attributes);
    return reader.parse(getStream()) && reader.isComplete();
}

bool loadFromXmlStream(Object& object, IStream& stream, int32 options)
{
    XmlArchive archive(stream, nullptr, CString());
    archive.setOptions(options);
    return archive.loadObject(rootNameOf(object), object);
}

bool saveToXmlStream(const Object& object, IStream& stream, int32 options)
{
    XmlArchive archive(stream, nullptr, CString());
    archive.setOptions(options);
    return archive.saveObject(rootNameOf(object), object);
}

bool loadFromXmlFile(Object& object, const IUrl& url, int32 options)
{
    SharedPtr<IStream> stream =
        SharedPtr<IStream>::adopt(GetFileSystem().openStream(NativeUrl(url), IFileSystem::kOpenModeRead));
    return stream && loadFromXmlStream(object, *stream, options);
}

} // namespace Zyk
