// CStringDictionary and StringDictionary: the text library's dictionaries as framework
// objects, so that a dictionary can be stored, cloned and compared. Each owns one dictionary
// of the text library and answers its interface by passing every call on unchanged; entries
// keep the order of insertion (see platform/zyktext/istringdictionary.h). Two dictionaries of
// the same kind are equal when they hold the same pairs in the same order. One thread at a
// time, like the dictionary inside.
//
// In an archive a dictionary is the queue of its entries as Association objects under the
// empty ID, in order; loading replaces every entry.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/istringdictionary.h"

namespace Zyk
{

class CStringDictionary : public Object, public ICStringDictionary
{
    ZYK_DECLARE_CLASS(CStringDictionary, Object)

public:
    CStringDictionary();
    // A new dictionary holding a copy of the other's entries.
    CStringDictionary(const CStringDictionary& other);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    Object* clone() const override;
    bool equals(const Object& other) const override;
    // Keys and values travel as ASCII.
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

    // ICStringDictionary
    int32 countEntries() const override;
    const char* getKeyAt(int32 index) const override;
    const char* getValueAt(int32 index) const override;
    const char* lookupValue(const char* key) const override;
    tresult setEntry(const char* key, const char* value) override;
    void removeAll() override;
    tresult copyFrom(const ICStringDictionary& other) override;

private:
    SharedPtr<ICStringDictionary> dictionary;
};

class StringDictionary : public Object, public IStringDictionary
{
    ZYK_DECLARE_CLASS(StringDictionary, Object)

public:
    StringDictionary();
    // A new dictionary holding a copy of the other's entries.
    StringDictionary(const StringDictionary& other);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    Object* clone() const override;
    // Keys and values compare case-sensitively.
    bool equals(const Object& other) const override;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

    // IStringDictionary
    int32 countEntries() const override;
    IString* getKeyAt(int32 index) const override;
    IString* getValueAt(int32 index) const override;
    IString* lookupValue(const IString& key) const override;
    tresult setEntry(const IString& key, const IString& value) override;
    void removeAll() override;
    tresult copyFrom(const IStringDictionary& other) override;

private:
    SharedPtr<IStringDictionary> dictionary;
};

} // namespace Zyk
