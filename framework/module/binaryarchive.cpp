/*
 * Turns a tree of attributes into a byte stream and back by recursion. On writing, writeList
 * handles plain values itself and calls writeObject for objects, which lets an object save into a
 * temporary list and passes that to writeList again. Reading mirrors this: readList picks the
 * branch by tag, and readQueue and readObjectBody lead back to it for nested lists. Both sides
 * must agree on field order, tags and depth counting, since a record carries no byte length by
 * which a reader could skip it.
 */
#include "framework/module/binaryarchive.h"

#include "framework/core/archives/attributequeue.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "platform/zyktext/string.h"
#include "framework/module/streamaccessor.h"

namespace Zyk
{

namespace
{

// The fewest bytes an item can take, to check a count against the bytes that remain.
constexpr int64 kMinEntryBytes = 4;         // name count, tag, an empty string
// 2 for the tag, 1 + 1 for the name with its count, 4 + 4 for the list code and a zero count.
constexpr int64 kMinQueueElementBytes = 12; // tag, one-character class name, empty list

constexpr const char* kAttributesClassName = "Attributes";

Variant objectValue(Object* object)
{
    Variant value;
    value.setObject(static_cast<IObject*>(object));
    return value;
}

// False when the stream tells that it cannot hold count items of the given size.
bool mayHold(BinaryAccessor& in, int32 count, int64 itemBytes)
{
    // A negative answer means the length is unknown; the count then passes, and the first read
    // that fails ends the loop instead. With 40 bytes left and 12 per element, 40 / 12 = 3, so 3
    // elements pass and 4 do not.
    int64 remaining = in.getBytesRemaining();
    return remaining < 0 || int64(count) <= remaining / itemBytes;
}

} // namespace

BinaryArchive::BinaryArchive(IStream& stream, Attributes* context, const CString& name)
    : Archive(stream, context, name)
{
}

bool BinaryArchive::saveAttributes(const CString& rootName, const Attributes& attributes)
{
    StreamAccessor out(getStream(), false);
    return out.writeFourCC(kMagic) && out.writeInt32(kVersion) && out.writeCString(rootName) &&
           writeList(out, attributes, 1);
}

bool BinaryArchive::writeList(BinaryAccessor& out, const Attributes& list, int32 depth)
{
    // The root list is depth 1 and each nested object adds one; a queue adds none of its own. The
    // limit also ends the recursion for a list that contains itself.
    if (depth > getMaxDepth())
        return false;
    int32 count = list.countAttributes();
    if (!out.writeFourCC(kListCode) || !out.writeInt32(count))
        return false;
    for (int32 i = 0; i < count; ++i)
    {
        const AttributeEntry* entry = list.getAttributeAt(i);
        const Variant& value = entry->getValue();
        if (!out.writeCString(entry->getID()))
            return false;
        bool written = false;
        switch (value.getType())
        {
        case VariantData::kObject:
            // A queue is told apart here because it has its own tag and stores no class name.
            if (const auto* queue = unknown_cast<AttributeQueue>(value.getObject()))
            {
                written = out.writeInt16(kQueueTag) && out.writeInt32(queue->count());
                for (int32 k = 0; written && k < queue->count(); ++k)
                {
                    // Each queue element is an Attribute wrapping a value, and it is the wrapped
                    // object that gets written.
                    const auto* element = unknown_cast<Attribute>(static_cast<IObject*>(queue->at(k)));
                    written = element && element->getValue().getType() == VariantData::kObject &&
                              writeObject(out, element->getValue().getObject(), depth);
                }
            }
            else
                written = writeObject(out, value.getObject(), depth);
            break;
        case VariantData::kString:
            // The whole UTF-8 form: its byte length, not the string's length in units.
            written = out.writeInt16(kUTF8StringTag) &&
                      out.writeCString(MutableCString(value.asString(), kEncodingUTF8));
            break;
        case VariantData::kInt:
            written = out.writeInt16(kIntTag) && out.writeInt64(value.lValue);
            break;
        case VariantData::kFloat:
            written = out.writeInt16(kFloatTag) && out.writeDouble(value.fValue);
            break;
        default:
            out.writeInt16(int16(value.getType())); // the format holds no such value
            break;
        }
        if (!written)
            return false;
    }
    return true;
}

bool BinaryArchive::writeObject(BinaryAccessor& out, IUnknown* value, int32 depth)
{
    Object* object = Object::castFrom(value);
    if (!object)
        return false;
    // The registry name is what createObject receives on loading, so a class must keep it for
    // stored records to load.
    if (!out.writeInt16(kObjectTag) || !out.writeCString(object->getMetaClass().getRegistryName()))
        return false;
    // A plain list is its own content and is written directly, without a save call; readObjectBody
    // has the matching branch.
    if (object->isClass(Attributes::kClass))
        return writeList(out, *static_cast<Attributes*>(object), depth + 1);
    // The entry count precedes the entries, so the object's state is gathered in full before its
    // list is written.
    SharedPtr<Attributes> saved = SharedPtr<Attributes>::adopt(new Attributes);
    return object->save(Storage(*saved, this)) && writeList(out, *saved, depth + 1);
}

bool BinaryArchive::loadAttributes(const CString& rootName, Attributes& attributes)
{
    StreamAccessor in(getStream(), false);
    uint32 magic = 0;
    int32 version = 0;
    if (!in.readFourCC(magic) || magic != kMagic || !in.readInt32(version) || version != kVersion)
        return false;
    MutableCString storedName;
    if (!in.readCString(storedName) || (!rootName.isEmpty() && storedName != rootName))
        return false;
    return readList(in, attributes, 1);
}

bool BinaryArchive::readList(BinaryAccessor& in, Attributes& list, int32 depth)
{
    uint32 code = 0;
    int32 count = 0;
    if (depth > getMaxDepth() || !in.readFourCC(code) || code != kListCode || !in.readInt32(count))
        return false;
    if (!mayHold(in, count, kMinEntryBytes))
        return false;
    for (int32 i = 0; i < count; ++i)
    {
        MutableCString name;
        int16 tag = 0;
        if (!in.readCString(name) || !in.readInt16(tag))
            return false;
        Variant value;
        switch (tag)
        {
        case kQueueTag:
            if (!readQueue(in, list, name, depth))
                return false;
            // The queue is already in the list; the setAttribute after the switch is for plain
            // values.
            continue;
        case kObjectTag:
        {
            MutableCString className;
            if (!in.readCString(className))
                return false;
            SharedPtr<Object> object = readObjectBody(in, className, depth + 1);
            if (!object)
                return false;
            // detach gives up the local reference and kTake makes the list its owner, so the count
            // stays balanced.
            list.setObject(name, object.detach(), IAttributes::kTake);
            continue;
        }
        case kIntTag:
        {
            int64 number = 0;
            if (!in.readInt64(number))
                return false;
            value = Variant(number);
            break;
        }
        case kFloatTag:
        {
            double number = 0;
            if (!in.readDouble(number))
                return false;
            value = Variant(number);
            break;
        }
        case kUTF16StringTag:
        {
            String text;
            if (!in.readString(text))
                return false;
            value = Variant::held(text);
            break;
        }
        case kUTF8StringTag:
        {
            MutableCString bytes;
            if (!in.readCString(bytes))
                return false;
            String text = String::fromUTF8(bytes.str());
            value = Variant::held(text);
            break;
        }
        // The payload size of an unknown tag is not known, so the entry cannot be skipped.
        default:
            return false;
        }
        list.setAttribute(name, value, 0);
    }
    return true;
}

bool BinaryArchive::readQueue(BinaryAccessor& in, Attributes& list, const CString& name, int32 depth)
{
    int32 count = 0;
    if (!in.readInt32(count) || !mayHold(in, count, kMinQueueElementBytes))
        return false;
    SharedPtr<AttributeQueue> queue = SharedPtr<AttributeQueue>::adopt(new AttributeQueue);
    // The queue joins the list before it is filled, so elements read before a failure stay
    // reachable there. It is shared, not taken, because the local pointer keeps its own reference
    // for the loop.
    list.setObject(name, queue.get(), IAttributes::kShare);
    for (int32 i = 0; i < count; ++i)
    {
        int16 tag = 0;
        MutableCString className;
        if (!in.readInt16(tag) || tag != kObjectTag || !in.readCString(className))
            return false;
        SharedPtr<Object> object = readObjectBody(in, className, depth + 1);
        if (!object)
            return false;
        queue->enqueue(objectValue(object.detach()), IAttributes::kTake);
    }
    return true;
}

SharedPtr<Object> BinaryArchive::readObjectBody(BinaryAccessor& in, const CString& className, int32 depth)
{
    // Depth is tested here as well as in readList, so that no object is created for a record
    // nested too deep.
    if (className.isEmpty() || depth > getMaxDepth())
        return {};
    // Here the stored list is the object itself, not state to hand to a load.
    if (className == kAttributesClassName)
    {
        SharedPtr<Attributes> list = SharedPtr<Attributes>::adopt(new Attributes);
        if (!readList(in, *list, depth))
            return {};
        // This constructor adds a reference and list drops its own on return, which leaves one
        // with the caller.
        return SharedPtr<Object>(list.get());
    }
    SharedPtr<Object> object = createObject(className.str());
    if (!object)
        return {};
    SharedPtr<Attributes> state = SharedPtr<Attributes>::adopt(new Attributes);
    // Reading the whole list first leaves the stream behind this record, whichever entries load
    // then looks at.
    if (!readList(in, *state, depth) || !object->load(Storage(*state, this)))
        return {};
    return object;
}

} // namespace Zyk
