// The module's class registry "Native Classes": every MetaClass that is not hidden, filed by
// its persistent name (else its class name) in a table of 100 buckets. Filled by static
// initialisers on the loading thread; read-only and unsynchronised afterwards.
#pragma once

#include "framework/core/containers/iunknowniterator.h"
#include "platform/base/refcounted.h"

#include <vector>

namespace Zyk
{

class MetaClass;
class Object;
struct ITypeInfo;

// What ITypeLibrary::getPropertyDetails passes on for each property row.
struct PropertyDetails
{
    static constexpr int kNameSize = 128;
    char name[kNameSize]; // a private copy, cut to fit
    const char* typeName;
    int32 type;
};

struct IPropertyDetailsCollector
{
    virtual void addProperty(const PropertyDetails& details) = 0;

protected:
    ~IPropertyDetailsCollector() = default;
};

// The registry as the scripting layer sees it.
struct ITypeLibrary : IUnknown
{
    virtual const char* getLibraryName() const = 0;
    // A new iterator (count 1) over the records in registration order.
    virtual IUnknownIterator* newTypeIterator() const = 0;
    // The registry holds no enumerations: always null.
    virtual ITypeInfo* findEnumType(const char* name) const = 0;
    virtual int32 getPropertyDetails(IPropertyDetailsCollector& collector, ITypeInfo& typeInfo) const = 0;

    // {25CA4B07-72B2-46D9-A59F-C5B398B4C3BF}
    ZYK_DECLARE_IID(0x25CA4B07, 0x72B2, 0x46D9, 0xA5, 0x9F, 0xC5, 0xB3, 0x98, 0xB4, 0xC3, 0xBF)
};

class MetaClassRegistry final : public Uncounted<ITypeLibrary>
{
public:
    static constexpr int32 kBucketCount = 100;

    MetaClassRegistry();

    // Appends the record; a name already present keeps answering with its first record.
    void add(MetaClass* metaClass);
    // Case-sensitive; null when unknown.
    MetaClass* findClass(const char* name) const;
    // A new object (count 1); null for an unknown name or an abstract class.
    Object* createObject(const char* name) const;
    int32 countEntries() const { return count; }
    const std::vector<MetaClass*>& getClasses() const { return classes; }
    // Null reports "Native Classes".
    void setName(const char* newName) { name = newName; }

    // ITypeLibrary
    const char* getLibraryName() const override;
    IUnknownIterator* newTypeIterator() const override;
    ITypeInfo* findEnumType(const char* name) const override;
    int32 getPropertyDetails(IPropertyDetailsCollector& collector, ITypeInfo& typeInfo) const override;

private:
    struct Entry
    {
        const char* key;
        MetaClass* metaClass;
    };

    const char* name = nullptr;
    std::vector<MetaClass*> classes;
    std::vector<std::vector<Entry>> buckets;
    int32 count = 0;

    static int32 bucketOf(const char* key);
};

} // namespace Zyk
