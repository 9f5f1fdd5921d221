// Storage: what an object's save and load are handed. It carries the attribute list the object
// writes into or reads from, and the archive at work (null when the object is saved into a
// list that no archive turns into bytes). Both are borrowed: a storage lives on the stack of
// one save or load, on that one thread.
#pragma once

#include "framework/core/objects/metaclass.h"

namespace Zyk
{

class Archive;
class Attributes;

class Storage : public Object
{
    ZYK_DECLARE_CLASS(Storage, Object)

    explicit Storage(Attributes& attributes, Archive* archive = nullptr)
        : attributes(attributes), archive(archive)
    {
    }
    // A storage of a nested list within the same archive.
    Storage(Attributes& attributes, const Storage& outer) : attributes(attributes), archive(outer.archive) {}

    Attributes& getAttributes() const { return attributes; }
    Archive* getArchive() const { return archive; }
    // The object stored under the ID in the archive's context list, no reference added; null
    // without an archive, a context, such an entry or an object value there.
    Object* getContextObject(const CString& id) const;

private:
    Attributes& attributes;
    Archive* archive;
};

} // namespace Zyk
