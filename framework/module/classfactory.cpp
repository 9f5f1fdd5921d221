/*
 * Keeps a registry of class descriptions with their create functions and makes objects from it by
 * class ID. registerClass puts an entry into entries, which owns it and gives the index order, and
 * into a hash bucket, through which findEntry serves createInstance and getClassAttributes.
 * instance() returns one shared factory, createRegistry() a separate one with its own classes.
 */
#include "framework/module/classfactory.h"

#include "framework/core/archives/iattributes.h"
#include "framework/core/objects/debug.h"
#include "framework/core/objects/uid.h"
#include "framework/core/text/localstring.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"
#include "platform/zyktext/variant.h"

#include <string>

namespace Zyk
{

namespace
{

// Not counted: instance() gives each caller a reference, and the destructor resets this pointer
// when the shared factory goes.
ClassFactory* theFactory = nullptr;

// The module's translation of text (outside any scope); the text itself without a table or an entry.
String translated(const String& text)
{
    ITranslationTable* table = LocalString::getStringTable();
    IString* result = nullptr;
    if (!table || table->translate(&result, nullptr, text.toUtf8().c_str()) != kResultOk || !result)
    {
        // A result can be set even when the call failed, so its reference is released before
        // falling back to the text.
        if (result)
            result->release();
        return text;
    }
    String translation(result);
    result->release();
    return translation;
}

// Sets key to the translation of text when it differs from text (case-sensitive).
bool setTranslation(IAttributes& attributes, const char* key, const String& text)
{
    String translation = translated(text);
    // A translation equal to the text, such as "Gain" to "Gain", adds no attribute; one to "gain"
    // does.
    if (translation.compare(text, true) == 0)
        return false;
    attributes.setAttribute(CString(key), Variant(translation), 0);
    return true;
}

} // namespace

struct ClassFactory::Entry
{
    ClassDesc description;
    CreateFunction create;
    void* userData;
    SharedPtr<IAttributes> attributes;
};

// Defined here, like the destructor, because entries holds unique pointers to Entry, which must be
// a complete type where they are destroyed.
ClassFactory::ClassFactory() = default;

ClassFactory::~ClassFactory()
{
    if (theFactory == this)
        theFactory = nullptr;
}

ClassFactory* ClassFactory::instance()
{
    if (theFactory)
    {
        theFactory->retain();
        return theFactory;
    }
    // The new object's first reference goes to the caller, so no retain is needed. If memory runs
    // out the result is null and the next call tries again.
    theFactory = new (std::nothrow) ClassFactory;
    return theFactory;
}

ClassFactory* ClassFactory::createRegistry()
{
    return new (std::nothrow) ClassFactory;
}

int32 ClassFactory::bucketOf(const UIDBytes& classID)
{
    // Clearing the top bit turns 0xFFFFFFFF into 0x7FFFFFFF, which an int32 can hold; the
    // remainder is a bucket from 0 to kBucketCount - 1.
    return int32((UID(classID).hash() & 0x7FFFFFFFu) % kBucketCount);
}

ClassFactory::Entry* ClassFactory::findEntry(const UIDBytes& classID) const
{
    for (Entry* entry : byID[bucketOf(classID)])
        if (entry->description.classID == classID)
            return entry;
    return nullptr;
}

bool ClassFactory::registerClass(const ClassDesc& description, CreateFunction create, void* userData,
                                 IAttributes* attributes)
{
    if (findEntry(description.classID))
    {
        debugWarning("UID conflict on class registration: %s (%s %s)\n", description.name.toUtf8().c_str(),
                     description.category.toUtf8().c_str(), description.subCategory.toUtf8().c_str());
        return false;
    }
    auto entry =
        std::make_unique<Entry>(Entry{description, create, userData, SharedPtr<IAttributes>(attributes)});
    // The bucket holds a plain pointer, which stays valid when entries grows, because the
    // unique_ptr moves and the Entry does not.
    byID[bucketOf(description.classID)].push_back(entry.get());
    entries.push_back(std::move(entry));
    return true;
}

tresult ClassFactory::createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object)
{
    Entry* entry = findEntry(classID);
    // A class may be registered without a create function; it is then listed but cannot be
    // instantiated.
    if (!entry || !entry->create)
        return kClassNotRegistered;
    IUnknown* created = entry->create(classID, entry->userData);
    if (!created)
        return kClassNotRegistered;
    const tresult result = created->queryInterface(iid, object);
    // Drops the reference from create; after a successful query the caller's own reference keeps
    // the object alive.
    created->release();
    return result;
}

bool ClassFactory::getClassDescription(ClassDesc& description, int32 index)
{
    if (index < 0 || index >= getNumClasses())
        return false;
    description = entries[size_t(index)]->description;
    return true;
}

bool ClassFactory::getClassAttributes(IUnknown& list, const UIDBytes& classID, int32 argument)
{
    UnknownPtr<IAttributes> held(&list);
    if (!held)
        return false;
    IAttributes* attributes = held.get();
    bool result = false;
    // The provider is asked first, also for classes not registered here, so its answer stands
    // alone when no entry is found.
    if (attributeProvider)
        result = attributeProvider->getClassAttributes(*attributes, classID, argument);
    const Entry* entry = findEntry(classID);
    if (!entry)
        return result;
    if (entry->attributes)
    {
        attributes->addFrom(*entry->attributes, nullptr);
        result = true;
    }
    if (addFolderAttribute && !entry->description.subCategory.isEmpty())
    {
        attributes->setAttribute(CString("Class:Folder"), Variant(entry->description.subCategory), 0);
        result = true;
    }
    if (addLocalizedAttributes)
    {
        // The |= runs setTranslation even when result is already true, which || would skip.
        result |= setTranslation(*attributes, "Class:LocalizedName", entry->description.name);
        if (!entry->description.description.isEmpty())
            result |=
                setTranslation(*attributes, "Class:LocalizedDescription", entry->description.description);
    }
    return result;
}

tresult ClassFactory::queryInterface(const UIDBytes& iid, void** object)
{
    // A second ID for IClassFactory, answered with a reference the caller must release.
    if (iid == IClassFactory::iid2)
    {
        retain();
        *object = static_cast<IClassFactory*>(this);
        return kResultOk;
    }
    ZYK_QUERY_INTERFACE(IClassFactory, iid, object)
    return Unknown::queryInterface(iid, object);
}

} // namespace Zyk
