// ClassFactory: the module's table of creatable classes, answered to the host through the
// module's exported entry ZykGetClassFactory. One per module, created on first use; the module
// fills it once (while it is empty) with its classes in a fixed order, the host lists them,
// reads their attributes and creates instances by class UID. Main thread only; not locked.
#pragma once

#include "framework/core/objects/unknown.h"
#include "platform/zyksystem/iclassfactory.h"

#include <array>
#include <memory>
#include <vector>

namespace Zyk
{

struct IAttributes;

// An object the factory asks first for every class's attributes.
struct IClassAttributeProvider
{
    virtual bool getClassAttributes(IAttributes& list, const UIDBytes& classID, int32 argument) = 0;

protected:
    ~IClassAttributeProvider() = default;
};

class ClassFactory : public Unknown, public IClassFactory
{
public:
    // Makes a new object of the class (count 1, the factory takes that reference), or null.
    using CreateFunction = IUnknown* (*)(const UIDBytes& classID, void* userData);

    // The module's factory with one reference for the caller; created on the first call. When
    // the last reference goes the factory is destroyed, and the next call makes a new, empty one.
    static ClassFactory* instance();

    // A factory of its own that is not the module's (count 1, for the caller): a service that
    // offers further classes through itself keeps them there.
    static ClassFactory* createRegistry();

    bool isEmpty() const { return entries.empty(); }
    void setVersion(const ModuleVersion& newVersion) { version = newVersion; }
    // Adds the class in registration order, with one reference on attributes (may be null).
    // A class UID already registered writes the "UID conflict" warning naming the new class and
    // answers false; the first registration stays.
    bool registerClass(const ClassDesc& description, CreateFunction create, void* userData,
                       IAttributes* attributes);

    // With the folder attribute on, a non-empty sub-category is reported as "Class:Folder".
    void setAddFolderAttribute(bool state) { addFolderAttribute = state; }
    // With localized attributes on, a name or description that the module's translation table
    // translates differently is reported as "Class:LocalizedName" or "Class:LocalizedDescription".
    void setAddLocalizedAttributes(bool state) { addLocalizedAttributes = state; }
    // The provider is not held; it must outlive the factory or be reset to null.
    void setAttributeProvider(IClassAttributeProvider* provider) { attributeProvider = provider; }

    // IClassFactory
    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object) override;
    void getVersion(ModuleVersion& out) override { out = version; }
    int32 getNumClasses() override { return int32(entries.size()); }
    bool getClassDescription(ClassDesc& description, int32 index) override;
    bool getClassAttributes(IUnknown& list, const UIDBytes& classID, int32 argument) override;

    // IUnknown
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    static constexpr int32 kBucketCount = 256;

private:
    struct Entry;

    ClassFactory();
    ~ClassFactory() override;

    Entry* findEntry(const UIDBytes& classID) const;
    static int32 bucketOf(const UIDBytes& classID);

    bool addFolderAttribute = false;
    bool addLocalizedAttributes = false;
    IClassAttributeProvider* attributeProvider = nullptr;
    ModuleVersion version;
    std::vector<std::unique_ptr<Entry>> entries; // registration order
    std::array<std::vector<Entry*>, kBucketCount> byID;
};

// A create function for ClassFactory::registerClass: a default-constructed Class answered as
// its Interface part (the construction's reference goes to the factory); null when the
// allocation fails.
template <class Class, class Interface>
IUnknown* PluginConstructor(const UIDBytes&, void*)
{
    Class* object = new (std::nothrow) Class;
    return object ? static_cast<Interface*>(object) : nullptr;
}

} // namespace Zyk
