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

namespace Zyk
{

class JsonArchive : public Archive
{
public:
    JsonArchive(IStream& stream, Attributes* context, const CString& name);

    bool saveAttributes(const CString& rootName, const Attributes& attributes) override;
    bool loadAttributes(const CString& rootName, Attributes& attributes) override;
};

} // namespace Zyk
