// Attributes: the framework's attribute list, an ordered list of named values (IAttributes).
// A new ID is appended at the end; writing an existing ID replaces its value in place, so IDs
// stay unique and insertion order is kept. The list owns its entries. Not synchronised: one
// thread at a time, as its owner decides.
//
// Saved, a plain list nests its entries directly in the archive; PersistentAttributes saves
// itself as a queue of Attribute objects instead.
#pragma once

#include "framework/core/archives/attribute.h"
#include "framework/core/archives/attributeaccessor.h"
#include "framework/core/archives/attributeentries.h"
#include "framework/core/containers/nameindex.h"
#include "framework/core/objects/metaclass.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/blockcache.h"

namespace Zyk
{

class Container;
class MetaClass;

class Attributes : public Object, public IAttributes, public AttributeReader, public AttributeWriter
{
    ZYK_DECLARE_CLASS(Attributes, Object)
    // A document's tree makes and frees them by the thousand.
    ZYK_CACHED_BLOCKS

    Attributes() = default;
    // Clones of the other list's entries, so objects it holds are cloned too.
    Attributes(const Attributes& other);
    ~Attributes() override;

    // Every byte that is not an ASCII letter or digit becomes "_" ("Input 1/L" -> "Input_1_L").
    virtual void makeValidName(MutableCString& name) const;

    // A string as it is, an object through its toString (whose answer is returned; false for
    // an object of no framework class), anything else through its text form. False when absent.
    bool getString(const CString& id, String& text) const;
    using AttributeReader::getString;
    bool setObject(const CString& id, Object* object, int32 flags);
    // The object of an object value, no reference added; null when absent or not an object.
    Object* getObject(const CString& id) const;
    bool queueObject(const CString& id, Object* object, int32 flags);
    // Queues every object of the container in its iteration order; true.
    bool queueObjects(const CString& id, const Container& container, int32 flags);
    // Unqueues until an object of the class (or a subclass) comes and hands over the queue's
    // reference on it. Objects of other classes are released on the way; a value that is no
    // framework object is consumed and ends the search with null, as does an empty queue.
    SharedPtr<Object> unqueueObject(const CString& id, const MetaClass& metaClass);
    // Makes the container own its objects, then moves every queued object of the class into
    // it (others released), stopping at the first value that is no object or at the end.
    void unqueueObjects(const CString& id, Container& container, const MetaClass& metaClass);

    // The entry with the ID, borrowed until the list changes; null when absent.
    const AttributeEntry* findAttribute(const CString& id) const;
    // The entry at 0..count-1, borrowed until the list changes; null outside.
    const AttributeEntry* getAttributeAt(int32 index) const
    {
        return (index >= 0 && index < int32(entries.size())) ? &entries[size_t(index)] : nullptr;
    }

    // Object
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
    // Script access: property N is the entry N; the methods are listed in the class's table.
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, IMessage& call) override;

    // IAttributes
    tresult createInstance(const UIDBytes& classID, const UIDBytes& iid, void** out) override;
    bool isEmpty() const override { return entries.empty(); }
    int32 countAttributes() const override { return int32(entries.size()); }
    bool getAttributeName(MutableCString& name, int32 index) const override;
    bool getAttributeValue(Variant& value, int32 index) const override;
    bool setAttribute(const CString& id, const Variant& value, int32 flags) override;
    bool getAttribute(Variant& value, const CString& id) const override;
    bool queueAttribute(const CString& id, const Variant& value, int32 flags) override;
    bool unqueueAttribute(const CString& id, Variant& value) override;
    bool contains(const CString& id) const override { return findAttribute(id) != nullptr; }
    bool removeAttribute(const CString& id) override;
    void removeAll() override;
    void copyFrom(const IAttributes& other) override;
    void addFrom(const IAttributes& other, const IAttributeFilter* filter) override;

    // setAttribute for a reader that made the ID and the value for this list: a new entry takes
    // both over, the value with the reference it holds (AttributeEntry's taking constructor);
    // an existing entry shares the value.
    bool setAttributeTaking(MutableCString&& id, Variant&& value);
    // For a reader that fills the list from a document: appends an entry with the ID taken
    // over, without looking the name up. Until mergeAppended() has settled what was appended
    // the list is not to be read or changed in any other way.
    void appendTakingID(MutableCString&& id, const Variant& value, int32 flags);
    // The same with the value taken over as AttributeEntry's taking constructor takes it.
    void appendTaking(MutableCString&& id, Variant&& value);
    // Leaves the list as setAttribute would have, had it stored each appended entry in turn:
    // a name met before keeps its first entry, which takes the last value stored under it.
    // One pass with the index built once, cheaper than a lookup before every append.
    void mergeAppended();

    // AttributeReader, AttributeWriter
    const IAttributes& getAttributes() const override { return *this; }
    IAttributes& getAttributes() override { return *this; }

private:
    // The first few inside the object: an element's list costs no allocation of its own.
    AttributeEntries entries;
    // Positions by ID once the list is long; kept in step with entries but the unmerged ones.
    mutable NameIndex nameIndex;
    // Entries at the end appended without a lookup (appendTakingID).
    size_t unmerged = 0;

    int32 indexOf(const CString& id) const;
    // The first of the first count entries named wanted, -1 when none is.
    int32 scanFor(const char* wanted, size_t count) const;
    AttributeEntry* findEntry(const CString& id);
    template <class AddEntry>
    bool store(const CString& id, const Variant& value, int32 flags, AddEntry&& add);
    // Reads entry i's ID for the index.
    auto idAt() const;
    void appendClonesOf(const Attributes& other);
};

} // namespace Zyk
