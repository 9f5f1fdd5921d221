// FlatAttributes: a tree of attribute lists and queues held flat, for a reader that walks a large
// tree once (a whole mirrored component tree arrives as one message): one entry per value in
// document order, each list or queue followed by its contents, and every name in one buffer. A
// tree of thousands of entries costs a few growing arrays instead of an object per entry.
//
// Built from the JSON archive's events (JsonArchive::setMemberRecorder) or from an attribute
// list (append); read by entry index. The top level holds the entries made outside any list or
// queue. Not synchronised: one thread at a time.
#pragma once

#include "platform/zyktext/variant.h"

#include <string>
#include <vector>

namespace Zyk
{

class Attributes;
struct VariantData;

class FlatAttributes
{
public:
    using Index = int32;
    static constexpr Index kNone = -1; // an absent entry; as a container: the top level

    // Building. Each list or queue begun is closed by end(); names are length bytes, not held.
    void beginList(const char* name, int32 length);
    void beginQueue(const char* name, int32 length);
    // A string or object value is held by the entry (its own reference).
    void value(const char* name, int32 length, const VariantData& value);
    void end();
    // Every entry of the list, at the open container (the top level when none is open); the
    // lists and queues it holds nest, other objects are values.
    void append(const Attributes& list);
    // The entries of another record, likewise.
    void append(const FlatAttributes& other);
    void clear();
    // Room for this many entries (and their names, at a few bytes each) before any is added.
    void reserve(std::size_t count);

    bool isEmpty() const { return entries.empty(); }

    // Reading. The contents of a container c run from begin(c) to end(c), stepping by after():
    //   for (Index i = flat.begin(c); i < flat.end(c); i = flat.after(i)) ...
    Index begin(Index container) const { return container + 1; }
    Index end(Index container) const
    {
        return container == kNone ? Index(entries.size()) : at(container).after;
    }
    Index after(Index entry) const { return at(entry).after; }

    bool isList(Index entry) const { return entry != kNone && at(entry).kind == kList; }
    bool isQueue(Index entry) const { return entry != kNone && at(entry).kind == kQueue; }
    // Terminated; "" for queue elements and nameless entries.
    const char* name(Index entry) const { return names.data() + at(entry).name; }
    // The value of a plain entry; empty for a list or queue.
    const Variant& value(Index entry) const { return at(entry).value; }

    // The entry named so in the container, kNone when absent. The search starts at from (an
    // entry of the container, or kNone for its first) and wraps around, so walking two lists
    // written in the same order finds each name at once.
    Index find(Index container, const char* name, Index from = kNone) const;

private:
    enum Kind : uint8
    {
        kValue,
        kList,
        kQueue
    };
    struct Entry
    {
        Variant value;
        uint32 name = 0;       // offset into names
        uint32 nameLength = 0; // compared before the bytes when searching
        Index after = 0;       // the index past the entry and its contents
        Kind kind = kValue;
    };

    std::vector<Entry> entries;
    std::string names;       // each name terminated
    std::vector<Index> open; // the containers begun and not yet ended

    const Entry& at(Index entry) const { return entries[std::size_t(entry)]; }
    void append(const char* name, int32 length, const Variant& value);
    Entry& add(const char* name, int32 length, Kind kind);
};

} // namespace Zyk
