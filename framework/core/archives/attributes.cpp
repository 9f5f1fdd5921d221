#include "framework/core/archives/attributes.h"

#include "framework/core/archives/attribute.h"
#include "framework/core/archives/attributequeue.h"
#include "framework/core/archives/storage.h"
#include "framework/core/containers/iterator.h"
#include "platform/base/zykassert.h"

#include <cstring>
#include <string>

namespace Zyk
{

ZYK_DEFINE_CLASS(Attributes, Object)
ZYK_DEFINE_CLASS_UID(Attributes, 0x138ED4E7, 0x1786, 0x4A9D, 0xA0, 0xEF, 0xD7, 0x6F, 0xBA, 0x49, 0xB4, 0xDA)
ZYK_DEFINE_CLASS_NAMESPACE(Attributes, "System")

namespace
{

const MethodDefinition kAttributesMethods[] = {
    {"countAttributes", nullptr, nullptr},     {"getAttributeName", "index", "string"},
    {"getAttributeValue", "index", "Variant"}, {"getAttribute", "name", "Variant"},
    {"setAttribute", "name, value", "bool"},   {nullptr, nullptr, nullptr}};

Variant objectValue(Object* object)
{
    Variant value;
    value.setObject(object ? static_cast<IObject*>(object) : nullptr);
    return value;
}

// A script's name argument: a string converted to ASCII; anything else is the empty name.
MutableCString scriptName(const Variant& argument)
{
    if (argument.getType() != VariantData::kString)
        return MutableCString();
    return MutableCString(argument.asString(), kEncodingASCII);
}

AttributeQueue* queueOf(const AttributeEntry* entry)
{
    return entry ? unknown_cast<AttributeQueue>(entry->getValue().getObject()) : nullptr;
}

} // namespace

ZYK_DEFINE_CLASS_METHODS(Attributes, kAttributesMethods)

Attributes::Attributes(const Attributes& other)
    : Object(other), IAttributes(), AttributeReader(), AttributeWriter()
{
    appendClonesOf(other);
}

Attributes::~Attributes()
{
    removeAll();
}

void Attributes::makeValidName(MutableCString& name) const
{
    // "_" counts as valid here: it would be replaced by itself.
    auto valid = [](char c)
    { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
    const char* text = name.str();
    const char* first = text;
    while (*first && valid(*first))
        ++first;
    // Parameter names are nearly always valid already: every preset save and load asks, so
    // such a name is left as it is, its buffer untouched.
    if (!*first)
        return;
    std::string made(text);
    for (std::size_t i = std::size_t(first - text); i < made.size(); ++i)
        if (!valid(made[i]))
            made[i] = '_';
    name = made.c_str();
}

bool Attributes::getString(const CString& id, String& text) const
{
    const AttributeEntry* entry = findAttribute(id);
    if (!entry)
        return false;
    const Variant& value = entry->getValue();
    if (value.getType() == VariantData::kObject)
    {
        const Object* object = Object::castFrom(value.getObject());
        return object && object->toString(text, 0);
    }
    return value.toString(text);
}

bool Attributes::setObject(const CString& id, Object* object, int32 flags)
{
    return setAttribute(id, objectValue(object), flags);
}

Object* Attributes::getObject(const CString& id) const
{
    const AttributeEntry* entry = findAttribute(id);
    return entry ? Object::castFrom(entry->getValue().getObject()) : nullptr;
}

bool Attributes::queueObject(const CString& id, Object* object, int32 flags)
{
    return queueAttribute(id, objectValue(object), flags);
}

bool Attributes::queueObjects(const CString& id, const Container& container, int32 flags)
{
    SharedPtr<Iterator> it = SharedPtr<Iterator>::adopt(container.newIterator());
    while (Object* object = it->next())
        queueObject(id, object, flags);
    return true;
}

SharedPtr<Object> Attributes::unqueueObject(const CString& id, const MetaClass& metaClass)
{
    Variant value;
    while (unqueueAttribute(id, value))
    {
        Object* object = Object::castFrom(value.getObject());
        if (!object)
            return {}; // the foreign value is consumed with the Variant
        if (object->isKindOf(metaClass))
            return SharedPtr<Object>(object);
    }
    return {};
}

void Attributes::unqueueObjects(const CString& id, Container& container, const MetaClass& metaClass)
{
    container.setOwnsObjects(true);
    Variant value;
    while (unqueueAttribute(id, value))
    {
        Object* object = Object::castFrom(value.getObject());
        if (!object)
            return;
        if (object->isKindOf(metaClass))
        {
            SharedPtr<Object> held(object); // the container's own reference
            if (container.add(object))
                held.detach();
        }
    }
}

auto Attributes::idAt() const
{
    return [this](size_t i) { return entries[i].getID().str(); };
}

const AttributeEntry* Attributes::findAttribute(const CString& id) const
{
    int32 index = indexOf(id);
    return index >= 0 ? &entries[size_t(index)] : nullptr;
}

AttributeEntry* Attributes::findEntry(const CString& id)
{
    int32 index = indexOf(id);
    return index >= 0 ? &entries[size_t(index)] : nullptr;
}

int32 Attributes::indexOf(const CString& id) const
{
    ZYK_ASSERT(unmerged == 0);
    const char* wanted = id.str();
    if (NameIndex::usesIndex(entries.size()))
        return nameIndex.find(wanted, entries.size(), idAt());
    return scanFor(wanted, entries.size());
}

int32 Attributes::scanFor(const char* wanted, size_t count) const
{
    for (size_t i = 0; i < count; ++i)
    {
        const char* name = entries[i].getID().str();
        if (name[0] == wanted[0] && std::strcmp(name, wanted) == 0)
            return int32(i);
    }
    return -1;
}

void Attributes::appendClonesOf(const Attributes& other)
{
    ZYK_ASSERT(unmerged == 0 && other.unmerged == 0);
    for (const AttributeEntry& entry : other.entries)
    {
        entries.emplace_back(entry);
        nameIndex.appended(entries.back().getID().str(), entries.size() - 1, idAt());
    }
}

tresult Attributes::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IAttributes, iid, object)
    if (iid == IAttributes::iid2)
        return Attributes::queryInterface(IAttributes::iid, object);
    return Object::queryInterface(iid, object);
}

Object* Attributes::clone() const
{
    return new Attributes(*this);
}

bool Attributes::save(const Storage& storage) const
{
    storage.getAttributes().copyFrom(*this);
    return true;
}

bool Attributes::load(const Storage& storage)
{
    copyFrom(storage.getAttributes());
    return true;
}

bool Attributes::getProperty(Variant& value, const CString& name)
{
    return getAttribute(value, name);
}

bool Attributes::setProperty(const CString& name, const Variant& value)
{
    return setAttribute(name, value, value.getType() == VariantData::kObject ? kShare : 0);
}

bool Attributes::invokeMethod(Variant& result, IMessage& call)
{
    const CString& method = call.getID();
    if (method == "countAttributes")
    {
        result = Variant(countAttributes());
        return true;
    }
    if (method == "getAttributeName")
    {
        MutableCString name;
        getAttributeName(name, call.getArg(0).asInt());
        result = Variant::held(String(name.str()));
        return true;
    }
    if (method == "getAttributeValue")
    {
        getAttributeValue(result, call.getArg(0).asInt());
        result.share();
        return true;
    }
    if (method == "getAttribute")
    {
        getAttribute(result, scriptName(call.getArg(0)));
        return true;
    }
    if (method == "setAttribute")
    {
        result = Variant(int32(setAttribute(scriptName(call.getArg(0)), call.getArg(1), kShare)));
        return true;
    }
    return Object::invokeMethod(result, call);
}

tresult Attributes::createInstance(const UIDBytes& classID, const UIDBytes& iid, void** out)
{
    SharedPtr<Object> created;
    if (classID == Attributes::kClass.getClassID())
        created = SharedPtr<Object>::adopt(new Attributes);
    else if (classID == AttributeQueue::kClass.getClassID())
        created = SharedPtr<Object>::adopt(new AttributeQueue);
    if (!created)
    {
        *out = nullptr;
        return kNoInterface;
    }
    return created->queryInterface(iid, out);
}

bool Attributes::getAttributeName(MutableCString& name, int32 index) const
{
    if (index < 0 || index >= countAttributes())
    {
        name.empty();
        return false;
    }
    name = entries[size_t(index)].getID();
    return true;
}

bool Attributes::getAttributeValue(Variant& value, int32 index) const
{
    if (index < 0 || index >= countAttributes())
        return false;
    value = entries[size_t(index)].getValue();
    return true;
}

template <class AddEntry>
bool Attributes::store(const CString& id, const Variant& value, int32 flags, AddEntry&& add)
{
    ZYK_ASSERT(unmerged == 0);
    // A new entry is made before the list grows: the value may live in this list.
    if (NameIndex::usesIndex(entries.size()))
    {
        // One probe of the index finds the entry or makes room for the new one.
        const int32 position = nameIndex.findOrAdd(id.str(), entries.size(), idAt());
        if (position >= 0)
            entries[size_t(position)].setValue(value, flags);
        else
            add();
        return true;
    }
    if (AttributeEntry* entry = findEntry(id))
    {
        entry->setValue(value, flags);
        return true;
    }
    add();
    nameIndex.appended(entries.back().getID().str(), entries.size() - 1, idAt());
    return true;
}

bool Attributes::setAttribute(const CString& id, const Variant& value, int32 flags)
{
    return store(id, value, flags, [&] { entries.emplace_back(id, value, flags); });
}

bool Attributes::setAttributeTaking(MutableCString&& id, Variant&& value)
{
    return store(id, value, kShare, [&] { entries.emplace_back(std::move(id), std::move(value)); });
}

void Attributes::appendTakingID(MutableCString&& id, const Variant& value, int32 flags)
{
    entries.emplace_back(std::move(id), value, flags);
    ++unmerged;
}

void Attributes::appendTaking(MutableCString&& id, Variant&& value)
{
    entries.emplace_back(std::move(id), std::move(value));
    ++unmerged;
}

void Attributes::mergeAppended()
{
    const size_t end = entries.size();
    size_t kept = end - unmerged;
    unmerged = 0;
    // Sized once for all of them rather than grown on the way.
    const bool indexed = NameIndex::usesIndex(end);
    if (indexed)
        nameIndex.reserve(end, kept, idAt());
    for (size_t i = kept; i < end; ++i)
    {
        // The entries before `kept` are settled and named apart; the index covers them.
        const char* name = entries[i].getID().str();
        const int32 earlier = indexed ? nameIndex.findOrAdd(name, kept, idAt()) : scanFor(name, kept);
        if (earlier >= 0)
        {
            entries[size_t(earlier)].swapValues(entries[i]);
            continue;
        }
        if (i != kept)
            entries[kept] = std::move(entries[i]);
        if (!indexed)
            nameIndex.appended(entries[kept].getID().str(), kept, idAt());
        ++kept;
    }
    if (kept == end)
        return;
    // The repeats leave the list before their old values are released, so a destructor that
    // reads the list never meets them.
    AttributeEntries repeats;
    entries.moveTailTo(kept, repeats);
}

bool Attributes::getAttribute(Variant& value, const CString& id) const
{
    const AttributeEntry* entry = findAttribute(id);
    if (!entry)
        return false;
    value = entry->getValue();
    return true;
}

bool Attributes::queueAttribute(const CString& id, const Variant& value, int32 flags)
{
    AttributeQueue* queue = queueOf(findAttribute(id));
    if (!queue)
    {
        // The list takes the creation reference over: a shared one cost an atomic step to take
        // and another to drop, for every list of a loaded tree that has children.
        SharedPtr<AttributeQueue> created = SharedPtr<AttributeQueue>::adopt(new AttributeQueue);
        queue = created.get();
        setObject(id, queue, kTake); // a value that was no queue is replaced
        created.detach();
    }
    queue->enqueue(value, flags);
    return true;
}

bool Attributes::unqueueAttribute(const CString& id, Variant& value)
{
    AttributeQueue* queue = queueOf(findAttribute(id));
    return queue && queue->dequeue(value);
}

bool Attributes::removeAttribute(const CString& id)
{
    int32 position = indexOf(id);
    if (position < 0)
        return false;
    // Out of the list before it is released, so a destructor that reads the list never
    // meets it. The index is told the name the entry took along: the ID given may be that
    // entry's own name, whose place in the list now holds another.
    AttributeEntry entry = std::move(entries[size_t(position)]);
    entries.erase(size_t(position));
    nameIndex.removed(entry.getID().str(), size_t(position), entries.size(), idAt());
    return true;
}

void Attributes::removeAll()
{
    // The index's table goes first: the allocator tidies its caches when a large block comes
    // back, and would otherwise walk the thousands of small names released just before it.
    nameIndex = NameIndex();
    unmerged = 0;
    // The entries leave the list before they are released (front first), so a destructor that
    // reads the list never meets them; one that adds to it has its entries released in turn.
    while (!entries.empty())
    {
        AttributeEntries leaving;
        entries.moveTailTo(0, leaving);
    }
}

void Attributes::copyFrom(const IAttributes& other)
{
    if (&other == static_cast<const IAttributes*>(this))
        return; // emptying first would lose everything
    // The other list may live inside one of the entries about to be removed.
    SharedPtr<IAttributes> keep(const_cast<IAttributes*>(&other));
    const auto* list = unknown_cast<Attributes>(keep.get());
    removeAll();
    if (list)
    {
        appendClonesOf(*list);
        return;
    }
    addFrom(other, nullptr);
}

void Attributes::addFrom(const IAttributes& other, const IAttributeFilter* filter)
{
    int32 count = other.countAttributes();
    for (int32 i = 0; i < count; ++i)
    {
        MutableCString name;
        Variant value;
        if (!other.getAttributeName(name, i) || !other.getAttributeValue(value, i))
            continue;
        if (!filter || filter->matches(name))
            setAttribute(name, value, kShare);
    }
}

} // namespace Zyk
