// BinaryArchive: the compact binary form of attribute trees (".zyk" files and streams), which
// the preset system uses for a preset's data. Little-endian, written and read through a
// StreamAccessor:
//
//   archive  ".zyk"  version (int32, always 1)  root name (byte string)  list
//   list     "attr"  entry count (int32)  entries
//   entry    name (byte string)  tag (int16)  payload
//   tags     1 int64 | 2 double | 3 UTF-16 string (read only) | 4 object record without its tag
//            | 16 queue: element count (int32), then object records with their tag 4
//            | 17 UTF-8 string (byte string)
//   object   [tag 4] class name (byte string, never empty)  list
//
// Byte strings and UTF-16 strings carry a variable-length count (see StreamAccessor). A plain
// Attributes value is an object record named "Attributes" holding the list itself; any other
// object holds the list its save produced. Nothing follows the root list.
//
// Reading is strict: a wrong magic or version, an unknown tag, a queue element whose tag is not
// 4, and a class that cannot be created (unknown, abstract, refused by the archive's class
// filter) or whose load fails reject the whole load. Counts are checked against the bytes the
// stream still holds before anything is looped over, and lists and objects nest no deeper than
// the archive's depth (see Archive). A stored root name that differs from a non-empty
// requested one rejects the stream too. Entries read before a failure stay in the target.
//
// Writing fails for values the format cannot hold (empty values, objects that are no framework
// objects, queue elements that hold no object); what was written before stays in the stream.
// One thread, one save or load at a time.
#pragma once

#include "framework/core/archives/archive.h"

namespace Zyk
{

class BinaryAccessor;
class Object;

class BinaryArchive : public Archive
{
public:
    static constexpr uint32 kMagic = FourCC(".zyk");
    static constexpr uint32 kListCode = FourCC("attr");
    static constexpr int32 kVersion = 1;

    enum Tag : int16
    {
        kIntTag = 1,
        kFloatTag = 2,
        kUTF16StringTag = 3,
        kObjectTag = 4,
        kQueueTag = 16,
        kUTF8StringTag = 17,
    };

    BinaryArchive(IStream& stream, Attributes* context, const CString& name);

    bool saveAttributes(const CString& rootName, const Attributes& attributes) override;
    bool loadAttributes(const CString& rootName, Attributes& attributes) override;

private:
    bool writeList(BinaryAccessor& out, const Attributes& list, int32 depth);
    bool writeObject(BinaryAccessor& out, IUnknown* value, int32 depth);
    bool readList(BinaryAccessor& in, Attributes& list, int32 depth);
    bool readQueue(BinaryAccessor& in, Attributes& list, const CString& name, int32 depth);
    // The object of a record whose class name has been read.
    SharedPtr<Object> readObjectBody(BinaryAccessor& in, const CString& className, int32 depth);
};

} // namespace Zyk
