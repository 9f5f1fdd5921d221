// JsonArchive: the JSON form of attribute trees, for JSON message bodies and data files.
//
// A list is a JSON object whose members are its entries in list order; a nested list is a
// member holding an object, a queue a member holding an array of the queued values, a number
// or string a member of that value, and an empty value null. The root list has no name, so
// the root names of saveAttributes and loadAttributes are not used, and JSON names no classes:
// objects that are neither lists nor queues cannot be written, and a save that meets one fails
// rather than drop it. Reading makes lists and queues only; a top-level array arrives as a
// queue under the empty ID. Loading does not empty the target: members replace entries of the
// same ID. Lists and arrays nest no deeper than the archive's depth (see Archive).
//
// The option word goes to the text library's JSON writer unchanged (JsonOptions). One thread,
// one save or load at a time.
#pragma once

#include "framework/core/archives/archive.h"

#include <functional>

namespace Zyk
{

class FlatAttributes;

class JsonArchive : public Archive
{
public:
    JsonArchive(IStream& stream, Attributes* context, const CString& name);

    bool saveAttributes(const CString& rootName, const Attributes& attributes) override;
    bool loadAttributes(const CString& rootName, Attributes& attributes) override;
    // Loads from text in memory instead of the stream, as loadAttributes would: length bytes
    // followed by a 0, which the load may overwrite (strings are unescaped where they stand).
    // Spares reading the text into a copy first.
    bool loadAttributesInPlace(char* text, std::size_t length, Attributes& attributes);

    // What became of the last loadAttributes.
    enum LoadOutcome : int32
    {
        kLoaded,
        kNotJson,        // malformed or truncated text, invalid UTF-8, a failed stream
        kTooDeep,        // lists and queues nested beyond the archive's depth
        kTooManyEntries, // more entries than setMaxEntries allows
    };
    LoadOutcome getLoadOutcome() const { return outcome; }
    // Whether the last load's root was an object (an array or a plain value loads too).
    bool loadedAnObject() const { return rootIsObject; }

    // Bounds the entries a load makes: each list or queue opened, and each member or element
    // after the first of its container (what the text's brackets and commas count). Text from
    // a peer may inflate to millions of tiny elements; the load stops at the first entry past
    // the bound, before it is made. 0, the default, bounds nothing.
    void setMaxEntries(uint32 entries) { maxEntries = entries; }

    // Chooses, for each member of the root object that is an object or an array, whether it is
    // read into a flat record instead of the list: root is the list as read so far (the members
    // before this one), name the member's name (length bytes, UTF-8). Answering a record hands
    // it the member and everything inside it (counted and bounded like the rest); null reads
    // the member into the list. A large tree is then read without an object per entry.
    using MemberRecorder =
        std::function<FlatAttributes*(const Attributes& root, const char* name, int32 length)>;
    void setMemberRecorder(MemberRecorder choose) { recorder = std::move(choose); }

private:
    MemberRecorder recorder;
    uint32 maxEntries = 0;
    LoadOutcome outcome = kLoaded;
    bool rootIsObject = false;

    template <class Parse>
    bool load(Attributes& attributes, Parse parse);
};

} // namespace Zyk
