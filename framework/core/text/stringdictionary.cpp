/*
 * Wraps the platform's two string dictionaries, one for plain C strings and one for string
 * objects, as framework objects that can be cloned, compared and stored. Each wrapper owns an
 * inner dictionary and forwards the dictionary calls to it. Saving turns the entries into a queue
 * of key and value associations in index order, and loading drains that queue back through
 * setEntry. Both classes share the comparison and queue helpers, so a change there affects both.
 */
#include "framework/core/text/stringdictionary.h"

#include "framework/core/containers/association.h"
#include "framework/core/archives/attributes.h"
#include "platform/zyktext/cstring.h"
#include "framework/core/archives/storage.h"
#include "platform/zyktext/string.h"

#include "platform/zyktext/zyktext.h"

#include <cstring>

namespace Zyk
{

ZYK_DEFINE_CLASS(CStringDictionary, Object)
ZYK_DEFINE_CLASS(StringDictionary, Object)

namespace
{

// A null text counts as empty here, so null and "" are equal.
bool sameText(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

// Unlike the C string overload, null equals only null, not an empty text.
bool sameText(const IString* a, const IString* b)
{
    if (!a || !b)
        return a == b;
    return a->compare(*b, 0) == 0;
}

// Same count, and the same key and value at every index.
template <class Dictionary>
bool sameEntries(const Dictionary& a, const Dictionary& b)
{
    // Position counts: a=1, b=2 differs from b=2, a=1 although both hold the same pairs.
    int32 n = a.countEntries();
    if (n != b.countEntries())
        return false;
    for (int32 i = 0; i < n; ++i)
    {
        if (!sameText(a.getKeyAt(i), b.getKeyAt(i)) || !sameText(a.getValueAt(i), b.getValueAt(i)))
            return false;
    }
    return true;
}

void queueAssociation(const Storage& storage, const String& key, const String& value)
{
    // The new association is handed over with kTake, so it is not released here.
    storage.getAttributes().queueObject("", new Association(key, value), IAttributes::kTake);
}

// Hands every queued association to take, in order, until none is left.
template <class Take>
void unqueueAssociations(const Storage& storage, Take take)
{
    // Each object is held for one pass of the loop, which keeps the key and value references valid
    // while take runs. The cast relies on asking for the Association class.
    while (SharedPtr<Object> object = storage.getAttributes().unqueueObject("", Association::kClass))
    {
        auto& association = static_cast<const Association&>(*object);
        take(association.getKey(), association.getValue());
    }
}

} // namespace

// CStringDictionary

CStringDictionary::CStringDictionary()
    : dictionary(SharedPtr<ICStringDictionary>::adopt(CreateCStringDictionary()))
{
}

// Delegating to the default constructor creates the inner dictionary first, so the body has
// something to copy into. The copy then has its own dictionary and later changes to one do not
// reach the other.
CStringDictionary::CStringDictionary(const CStringDictionary& other) : CStringDictionary()
{
    dictionary->copyFrom(*other.dictionary);
}

tresult CStringDictionary::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ICStringDictionary, iid, object)
    return Object::queryInterface(iid, object);
}

Object* CStringDictionary::clone() const
{
    return new CStringDictionary(*this);
}

bool CStringDictionary::equals(const Object& other) const
{
    // The class test must come before the cast below. A StringDictionary with the same texts is
    // not compared entry by entry but left to the base class.
    if (!other.isKindOf(kClass))
        return Object::equals(other);
    return sameEntries<ICStringDictionary>(*this, static_cast<const CStringDictionary&>(other));
}

bool CStringDictionary::save(const Storage& storage) const
{
    // An empty dictionary queues nothing and still reports success.
    for (int32 i = 0, n = countEntries(); i < n; ++i)
        queueAssociation(storage, String(getKeyAt(i)), String(getValueAt(i)));
    return true;
}

bool CStringDictionary::load(const Storage& storage)
{
    // Clearing first means the result holds just the stored entries, not a merge with earlier
    // ones.
    removeAll();
    // The associations carry String objects, so both texts are converted back to C strings; these
    // temporaries last only until setEntry returns.
    unqueueAssociations(
        storage, [this](const String& key, const String& value)
        { setEntry(MutableCString(key, kEncodingASCII), MutableCString(value, kEncodingASCII)); });
    return true;
}

int32 CStringDictionary::countEntries() const
{
    return dictionary->countEntries();
}

const char* CStringDictionary::getKeyAt(int32 index) const
{
    return dictionary->getKeyAt(index);
}

const char* CStringDictionary::getValueAt(int32 index) const
{
    return dictionary->getValueAt(index);
}

const char* CStringDictionary::lookupValue(const char* key) const
{
    return dictionary->lookupValue(key);
}

tresult CStringDictionary::setEntry(const char* key, const char* value)
{
    return dictionary->setEntry(key, value);
}

void CStringDictionary::removeAll()
{
    dictionary->removeAll();
}

tresult CStringDictionary::copyFrom(const ICStringDictionary& other)
{
    // The dictionary inside would empty itself before reading this very wrapper.
    if (&other == static_cast<const ICStringDictionary*>(this))
        return kResultOk;
    return dictionary->copyFrom(other);
}

// StringDictionary

StringDictionary::StringDictionary()
    : dictionary(SharedPtr<IStringDictionary>::adopt(CreateStringDictionary()))
{
}

StringDictionary::StringDictionary(const StringDictionary& other) : StringDictionary()
{
    dictionary->copyFrom(*other.dictionary);
}

tresult StringDictionary::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IStringDictionary, iid, object)
    return Object::queryInterface(iid, object);
}

Object* StringDictionary::clone() const
{
    // The caller receives a new object with its own inner dictionary.
    return new StringDictionary(*this);
}

bool StringDictionary::equals(const Object& other) const
{
    if (!other.isKindOf(kClass))
        return Object::equals(other);
    return sameEntries<IStringDictionary>(*this, static_cast<const StringDictionary&>(other));
}

bool StringDictionary::save(const Storage& storage) const
{
    for (int32 i = 0, n = countEntries(); i < n; ++i)
        queueAssociation(storage, String(getKeyAt(i)), String(getValueAt(i)));
    return true;
}

bool StringDictionary::load(const Storage& storage)
{
    removeAll();
    // No conversion is needed here: the text objects inside the association's strings go straight
    // to setEntry.
    unqueueAssociations(storage, [this](const String& key, const String& value)
                        { setEntry(*key.getTextObject(), *value.getTextObject()); });
    return true;
}

int32 StringDictionary::countEntries() const
{
    return dictionary->countEntries();
}

IString* StringDictionary::getKeyAt(int32 index) const
{
    // The inner dictionary's pointer is passed on as it is, with no reference added here.
    return dictionary->getKeyAt(index);
}

IString* StringDictionary::getValueAt(int32 index) const
{
    return dictionary->getValueAt(index);
}

IString* StringDictionary::lookupValue(const IString& key) const
{
    return dictionary->lookupValue(key);
}

tresult StringDictionary::setEntry(const IString& key, const IString& value)
{
    return dictionary->setEntry(key, value);
}

void StringDictionary::removeAll()
{
    dictionary->removeAll();
}

tresult StringDictionary::copyFrom(const IStringDictionary& other)
{
    // The dictionary inside would empty itself before reading this very wrapper.
    if (&other == static_cast<const IStringDictionary*>(this))
        return kResultOk;
    return dictionary->copyFrom(other);
}

} // namespace Zyk
