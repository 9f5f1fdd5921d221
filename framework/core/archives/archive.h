// Archive: the base of the converters between attribute trees and bytes on a stream (the XML,
// JSON and binary archives). An object never writes bytes itself: it saves into an attribute
// list through a Storage, and an archive turns the whole tree into bytes, or back.
//
// Loading creates objects by the class names that a document gives. A document from outside
// (a preset, a backup, a package member) must not be able to create any class of the module's
// registry or nest without bound, so every archive checks two limits while it reads: the
// classes that a class filter allows (all registered ones when the caller sets none) and a
// depth of nested lists and objects (kDefaultMaxDepth unless the caller sets another). The
// same depth bounds writing, so a tree that holds itself fails to save instead of overflowing
// the stack.
//
// An archive, its stream and the storages it hands out are used by one thread from the start
// to the end of one save or load. The stream is borrowed: its owner keeps it alive meanwhile.
#pragma once

#include "platform/zyktext/cstring.h"
#include "platform/base/sharedptr.h"

#include <initializer_list>
#include <vector>

namespace Zyk
{

struct IStream;
class Attributes;
class MetaClass;
class Object;

// Decides which classes a load may create from the names a document gives.
class ArchiveClassFilter
{
public:
    virtual bool allows(const MetaClass& metaClass) const = 0;

protected:
    ~ArchiveClassFilter() = default;
};

// The usual filter: the listed classes exactly, none of their subclasses.
class ArchiveClassList : public ArchiveClassFilter
{
public:
    ArchiveClassList(std::initializer_list<const MetaClass*> classes) : classes(classes) {}
    virtual ~ArchiveClassList() = default;

    void add(const MetaClass& metaClass) { classes.push_back(&metaClass); }
    bool allows(const MetaClass& metaClass) const override;

private:
    std::vector<const MetaClass*> classes;
};

class Archive
{
public:
    // Lists and objects nested within one another, the root list counting as 1.
    static constexpr int32 kDefaultMaxDepth = 64;

    // context may be null; it is retained.
    Archive(IStream& stream, Attributes* context, const CString& name);
    virtual ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Writes the tree under the root name; what was written before a failure stays written.
    virtual bool saveAttributes(const CString& rootName, const Attributes& attributes) = 0;
    // Reads into the list, which is not emptied first; what was read before a failure stays.
    virtual bool loadAttributes(const CString& rootName, Attributes& attributes) = 0;

    // Reads a fresh list and lets the object load from it.
    bool loadObject(const CString& rootName, Object& object);
    // Lets the object save into a fresh list and writes that list.
    bool saveObject(const CString& rootName, const Object& object);

    IStream& getStream() const { return stream; }
    // Carried for the archive's users; no format writes it.
    const MutableCString& getName() const { return name; }
    // Objects being loaded reach the objects of their surroundings through it (see
    // Storage::getContextObject). Borrowed by the caller, retained here.
    Attributes* getContext() const { return context.get(); }
    void setContext(Attributes* newContext);
    // Meaning per kind of archive; 0 as constructed.
    int32 getOptions() const { return options; }
    void setOptions(int32 newOptions) { options = newOptions; }

    // Borrowed: the filter outlives the loads it governs. Null allows every registered class.
    void setClassFilter(const ArchiveClassFilter* filter) { classFilter = filter; }
    const ArchiveClassFilter* getClassFilter() const { return classFilter; }
    void setMaxDepth(int32 depth) { maxDepth = depth; }
    int32 getMaxDepth() const { return maxDepth; }

    // For the readers: a new object (count 1) of the class registered under the name a
    // document gives, or null when no class is registered there, the class is abstract or
    // the filter refuses it. Each refusal is told as a debug warning naming the class.
    SharedPtr<Object> createObject(const char* className) const;

private:
    IStream& stream;
    SharedPtr<Attributes> context;
    MutableCString name;
    int32 options = 0;
    const ArchiveClassFilter* classFilter = nullptr;
    int32 maxDepth = kDefaultMaxDepth;
};

} // namespace Zyk
