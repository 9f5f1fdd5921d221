#include "framework/core/archives/jsonarchive.h"

#include "framework/core/archives/attributequeue.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/flatattributes.h"
#include "framework/core/archives/recentnames.h"
#include "framework/core/objects/debug.h"
#include "platform/zyktext/ijson.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/zyktext.h"

#include <string>
#include <string_view>
#include <vector>

namespace Zyk
{

namespace
{

// An ID as a member name in UTF-8. IDs are ASCII and go as they stand; other bytes keep the
// Latin-1 reading that IDs have everywhere else.
std::string_view nameOf(const CString& id, std::string& storage)
{
    const char* text = id.str();
    // One pass finds the end and whether every byte is ASCII.
    uint8 high = 0;
    const char* end = text;
    for (; *end; ++end)
        high |= uint8(*end);
    if (high < 0x80)
        return std::string_view(text, std::size_t(end - text));
    MutableCString utf8(String(text), kEncodingUTF8);
    storage.assign(utf8.str(), std::size_t(utf8.length()));
    return storage;
}

class Writer
{
public:
    Writer(const Archive& archive, IJsonWriter& writer) : archive(archive), writer(writer) {}

    bool writeList(const Attributes& list, std::string_view name, int32 depth);

private:
    const Archive& archive;
    IJsonWriter& writer;

    bool writeValue(const Variant& value, std::string_view name, int32 depth);
    bool writeQueue(const AttributeQueue& queue, std::string_view name, int32 depth);
};

bool Writer::writeList(const Attributes& list, std::string_view name, int32 depth)
{
    if (depth > archive.getMaxDepth() || !writer.beginObjectUtf8(name.data(), int32(name.size())))
        return false;
    std::string storage;
    for (int32 i = 0, count = list.countAttributes(); i < count; ++i)
    {
        const AttributeEntry* entry = list.getAttributeAt(i);
        if (!writeValue(entry->getValue(), nameOf(entry->getID(), storage), depth))
            return false;
    }
    return writer.endObject(*String().getTextObject());
}

bool Writer::writeValue(const Variant& value, std::string_view name, int32 depth)
{
    if (value.getType() != VariantData::kObject)
        return writer.valueUtf8(name.data(), int32(name.size()), value);
    if (!value.getObject())
        return writer.valueUtf8(name.data(), int32(name.size()), Variant());
    Object* object = Object::castFrom(value.getObject());
    if (const auto* list =
            object && object->isKindOf(Attributes::kClass) ? static_cast<Attributes*>(object) : nullptr)
        return writeList(*list, name, depth + 1);
    if (const auto* queue = object && object->isKindOf(AttributeQueue::kClass)
                                ? static_cast<AttributeQueue*>(object)
                                : nullptr)
        return writeQueue(*queue, name, depth + 1);
    // JSON has no form for it: failing beats a save that looks whole but lost the object.
    debugWarning("JsonArchive: an object of class \"%s\" has no JSON form\n",
                 object ? object->getMetaClass().getRegistryName() : "(not a framework object)");
    return false;
}

bool Writer::writeQueue(const AttributeQueue& queue, std::string_view name, int32 depth)
{
    if (depth > archive.getMaxDepth() || !writer.beginArrayUtf8(name.data(), int32(name.size())))
        return false;
    for (int32 i = 0, count = queue.count(); i < count; ++i)
    {
        const auto* entry = unknown_cast<Attribute>(static_cast<IObject*>(queue.at(i)));
        if (!entry || !writeValue(entry->getValue(), std::string_view(), depth))
            return false;
    }
    return writer.endArray(*String().getTextObject());
}

// The reader: a stack of the open lists and queues over the target list.
class Reader : public Unknown, public IJsonHandler, public IJsonUtf8Handler
{
public:
    Reader(const Archive& archive, Attributes& target, const JsonArchive::MemberRecorder& recorder)
        : archive(archive), target(target), recorder(recorder)
    {
    }
    // A parse that stopped early leaves lists open: what they got is settled all the same.
    ~Reader() override
    {
        for (Entry& open : stack)
            if (open.list)
                open.list->mergeAppended();
    }

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IJsonHandler, iid, object)
        ZYK_QUERY_INTERFACE(IJsonUtf8Handler, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    bool beginObject(const IString& name) override;
    bool endObject() override { return pop(); }
    bool beginArray(const IString& name) override;
    bool endArray() override { return pop(); }
    bool value(const IString& name, const VariantData& value) override;
    bool beginObjectUtf8(const char* name, int32 length) override;
    bool beginArrayUtf8(const char* name, int32 length) override;
    bool valueUtf8(const char* name, int32 length, const VariantData& value) override;

    uint32 maxEntries = 0; // 0: unbounded
    bool tooDeep = false;
    bool tooManyEntries = false;
    bool rootIsObject = false;

private:
    // The containers open are held by their parents (the first by the caller): the stack only
    // points at them.
    struct Entry
    {
        Attributes* list = nullptr; // exactly one of the three
        AttributeQueue* queue = nullptr;
        FlatAttributes* flat = nullptr; // a recorded list or queue
        bool hasChild = false;
    };

    const Archive& archive;
    Attributes& target;
    const JsonArchive::MemberRecorder& recorder;
    std::vector<Entry> stack;
    uint64 entries = 0;
    RecentNames recentNames;

    FlatAttributes* recordOf(const char* name, int32 length);
    bool beginRecorded(FlatAttributes& flat, const char* name, int32 length, bool list);

    bool mayNest();
    bool countEntry(bool opensContainer);
    // False when the parent could not take it (it is released then).
    bool attach(MutableCString&& id, Object* object);
    bool beginObject(MutableCString&& id);
    bool beginArray(MutableCString&& id);
    // held: a string handed over by the parser, which a new entry takes; null for a lent value.
    bool valueOf(const char* name, int32 length, const VariantData& value, Variant* held);
    bool value(MutableCString&& id, const VariantData& value, Variant* held);
    bool pop();
};

bool Reader::mayNest()
{
    if (int32(stack.size()) < archive.getMaxDepth())
        return true;
    debugWarning("JsonArchive: containers nest deeper than %d\n", int(archive.getMaxDepth()));
    tooDeep = true;
    return false;
}

// Counts as the text's brackets and commas would: the container itself, and the comma before
// every member or element but the first. False past the bound.
bool Reader::countEntry(bool opensContainer)
{
    if (!stack.empty())
    {
        entries += stack.back().hasChild;
        stack.back().hasChild = true;
    }
    entries += opensContainer;
    if (maxEntries == 0 || entries <= maxEntries)
        return true;
    tooManyEntries = true;
    return false;
}

// A member name from the text-object events in UTF-8, so that both kinds of event take one way.
MutableCString utf8Of(const IString& name)
{
    return MutableCString(String(const_cast<IString*>(&name)), kEncodingUTF8);
}

bool Reader::attach(MutableCString&& id, Object* object)
{
    // The parent takes the creation reference over.
    const Variant value = Variant::borrowedObject(static_cast<IObject*>(object));
    if (stack.empty())
        target.setAttribute("", value, IAttributes::kTake);
    else if (stack.back().list)
        stack.back().list->appendTakingID(std::move(id), value, IAttributes::kTake);
    else
    {
        // A queue short of memory drops what it could not add.
        AttributeQueue& queue = *stack.back().queue;
        const int32 before = queue.count();
        queue.enqueue(value, IAttributes::kTake);
        return queue.count() > before;
    }
    return true;
}

bool Reader::beginObject(const IString& name)
{
    const MutableCString utf8 = utf8Of(name);
    return beginObjectUtf8(utf8.str(), utf8.length());
}

// The record that takes a container beginning here: the open container's own, or for a member
// of the root list the one the recorder chooses.
FlatAttributes* Reader::recordOf(const char* name, int32 length)
{
    if (stack.empty())
        return nullptr;
    if (stack.back().flat)
        return stack.back().flat;
    if (stack.size() == 1 && stack.back().list == &target && recorder)
    {
        target.mergeAppended(); // the recorder reads the members so far
        return recorder(target, name, length);
    }
    return nullptr;
}

bool Reader::beginRecorded(FlatAttributes& flat, const char* name, int32 length, bool list)
{
    if (!mayNest() || !countEntry(true))
        return false;
    if (list)
        flat.beginList(name, length);
    else
        flat.beginQueue(name, length);
    stack.push_back({nullptr, nullptr, &flat});
    return true;
}

bool Reader::beginObjectUtf8(const char* name, int32 length)
{
    if (FlatAttributes* flat = recordOf(name, length))
        return beginRecorded(*flat, name, length, true);
    return beginObject(recentNames.idFor(name, length));
}

bool Reader::beginObject(MutableCString&& id)
{
    if (!mayNest() || !countEntry(true))
        return false;
    if (stack.empty())
    {
        rootIsObject = true;
        stack.push_back({&target, nullptr});
        return true;
    }
    auto* list = new Attributes;
    if (!attach(std::move(id), list))
        return false;
    stack.push_back({list, nullptr});
    return true;
}

bool Reader::beginArray(const IString& name)
{
    const MutableCString utf8 = utf8Of(name);
    return beginArrayUtf8(utf8.str(), utf8.length());
}

bool Reader::beginArrayUtf8(const char* name, int32 length)
{
    if (FlatAttributes* flat = recordOf(name, length))
        return beginRecorded(*flat, name, length, false);
    return beginArray(recentNames.idFor(name, length));
}

bool Reader::beginArray(MutableCString&& id)
{
    if (!mayNest() || !countEntry(true))
        return false;
    auto* queue = new AttributeQueue;
    if (!attach(std::move(id), queue))
        return false;
    stack.push_back({nullptr, queue});
    return true;
}

bool Reader::value(const IString& name, const VariantData& data)
{
    // The text-object events lend a string's text for the call: the entry takes its own.
    const MutableCString utf8 = utf8Of(name);
    return valueUtf8(utf8.str(), utf8.length(), data);
}

bool Reader::valueUtf8(const char* name, int32 length, const VariantData& data)
{
    if (!data.isShared())
        return valueOf(name, length, data, nullptr);
    // A held string (the parser hands each over) goes to a new entry, else it is released here.
    Variant held;
    static_cast<VariantData&>(held) = data;
    return valueOf(name, length, data, &held);
}

bool Reader::valueOf(const char* name, int32 length, const VariantData& data, Variant* held)
{
    if (stack.empty())
        return true;
    if (FlatAttributes* flat = stack.back().flat)
    {
        if (!countEntry(false))
            return false;
        flat->value(name, length, data);
        return true;
    }
    return value(recentNames.idFor(name, length), data, held);
}

bool Reader::value(MutableCString&& id, const VariantData& data, Variant* held)
{
    if (stack.empty())
        return true;
    if (!countEntry(false))
        return false;
    if (held && stack.back().list)
    {
        stack.back().list->appendTaking(std::move(id), std::move(*held));
        return true;
    }
    // Lent to the entry, which takes its own reference.
    Variant value;
    static_cast<VariantData&>(value) = data;
    value.type &= uint16(~VariantData::kShared);
    if (value.getType() == VariantData::kObject)
        value.clear();
    if (stack.back().list)
        stack.back().list->appendTakingID(std::move(id), value, 0);
    else
        stack.back().queue->enqueue(value, 0);
    value.type = VariantData::kEmpty; // lent, not held
    return true;
}

bool Reader::pop()
{
    if (stack.empty())
        return false;
    if (stack.back().flat)
        stack.back().flat->end();
    else if (stack.back().list)
        stack.back().list->mergeAppended();
    stack.pop_back();
    return true;
}

} // namespace

JsonArchive::JsonArchive(IStream& stream, Attributes* context, const CString& name)
    : Archive(stream, context, name)
{
}

bool JsonArchive::saveAttributes(const CString&, const Attributes& attributes)
{
    SharedPtr<IJsonWriter> writer = SharedPtr<IJsonWriter>::adopt(JsonStringify(&getStream(), getOptions()));
    return writer && Writer(*this, *writer).writeList(attributes, std::string_view(), 1);
}

bool JsonArchive::loadAttributes(const CString&, Attributes& attributes)
{
    return load(attributes, [&](IJsonHandler& reader) { return JsonParse(&getStream(), &reader); });
}

bool JsonArchive::loadAttributesInPlace(char* text, std::size_t length, Attributes& attributes)
{
    return load(attributes, [&](IJsonHandler& reader) { return JsonParseInPlace(text, length, &reader); });
}

template <class Parse>
bool JsonArchive::load(Attributes& attributes, Parse parse)
{
    Reader reader(*this, attributes, recorder);
    reader.maxEntries = maxEntries;
    const bool loaded = parse(reader) == kResultOk;
    rootIsObject = reader.rootIsObject;
    outcome = loaded                  ? kLoaded
              : reader.tooManyEntries ? kTooManyEntries
              : reader.tooDeep        ? kTooDeep
                                      : kNotJson;
    return loaded;
}

} // namespace Zyk
