/*
 * Keeps class records in two forms: a vector in registration order and a table of hash buckets
 * keyed by name. add fills both, findClass reads only the bucket its name hashes to, and
 * createObject relies on findClass. Type iterators walk their own copy of the vector, so records
 * added later do not show up in a running iteration.
 */
#include "framework/core/objects/metaclassregistry.h"

#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/zyktext.h"

#include <cstring>

namespace Zyk
{

namespace
{

// Iterates over a snapshot of the registered records (registration order).
class TypeIterator final : public Unknown, public IUnknownIterator
{
public:
    explicit TypeIterator(std::vector<MetaClass*> classes) : classes(std::move(classes)) {}

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IUnknownIterator, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)
    bool done() const override { return position >= classes.size(); }
    IUnknown* nextUnknown() override
    {
        return done() ? nullptr : static_cast<ITypeInfo*>(classes[position++]);
    }

private:
    std::vector<MetaClass*> classes;
    std::size_t position = 0;
};

} // namespace

MetaClassRegistry::MetaClassRegistry() : buckets(kBucketCount) {}

int32 MetaClassRegistry::bucketOf(const char* key)
{
    // The unsigned remainder keeps the index in 0..99: a hash of 1234 gives bucket 34.
    return int32(HashCString(key) % uint32(kBucketCount));
}

void MetaClassRegistry::add(MetaClass* metaClass)
{
    classes.push_back(metaClass);
    const char* key = metaClass->getRegistryName();
    // The entry stores the key pointer, not the text, so the name must outlive the registry
    // unchanged. Appending leaves an older entry of the same name in front, where findClass meets
    // it first.
    buckets[std::size_t(bucketOf(key))].push_back({key, metaClass});
    ++count;
}

MetaClass* MetaClassRegistry::findClass(const char* name) const
{
    if (!name)
        return nullptr;
    for (const Entry& entry : buckets[std::size_t(bucketOf(name))])
        if (std::strcmp(entry.key, name) == 0)
            return entry.metaClass;
    return nullptr;
}

Object* MetaClassRegistry::createObject(const char* name) const
{
    MetaClass* metaClass = findClass(name);
    return metaClass ? metaClass->createObject() : nullptr;
}

const char* MetaClassRegistry::getLibraryName() const
{
    return name ? name : "Native Classes";
}

IUnknownIterator* MetaClassRegistry::newTypeIterator() const
{
    return new TypeIterator(classes);
}

ITypeInfo* MetaClassRegistry::findEnumType(const char*) const
{
    return nullptr;
}

int32 MetaClassRegistry::getPropertyDetails(IPropertyDetailsCollector& collector, ITypeInfo& typeInfo) const
{
    const PropertyDefinition* rows = typeInfo.getProperties();
    for (; rows && rows->name; ++rows)
    {
        PropertyDetails details{};
        // At most 127 characters are copied into the zeroed struct, so the last byte stays 0 and
        // even a longer name ends properly.
        std::strncpy(details.name, rows->name, PropertyDetails::kNameSize - 1);
        details.typeName = "";
        details.type = 1;
        collector.addProperty(details);
    }
    return 0;
}

} // namespace Zyk
