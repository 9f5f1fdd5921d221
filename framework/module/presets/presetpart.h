// The parts of a multi-part preset package: PresetPart is the meta information of one part
// (its title, the member that holds its data and that member's MIME type, and whatever the
// target described it with); PresetPartList is the package's member "presetparts.xml", the
// parts in order, saved as the queued objects of the entry with the empty ID.
//
// Parts come from a file: the data member a part names is outside text, which the collection
// checks before it opens anything (PresetCollection). One thread at a time, the owner's.
#pragma once

#include "framework/core/archives/persistentattributes.h"
#include "framework/core/containers/objectarray.h"

namespace Zyk
{

class PresetPart : public PersistentAttributes
{
    ZYK_DECLARE_CLASS(PresetPart, PersistentAttributes)

public:
    PresetPart() = default;
    PresetPart(const PresetPart& other) = default;

    Object* clone() const override { return new PresetPart(*this); }
};

class PresetPartList : public Object
{
    ZYK_DECLARE_CLASS(PresetPartList, Object)

public:
    static constexpr const char* kMemberName = "presetparts.xml";
    static constexpr const char* kRootName = "PresetParts";

    PresetPartList();

    int32 count() const { return parts.count(); }
    // Borrowed; null outside 0..count-1.
    PresetPart* at(int32 index) const;
    int32 indexOf(const PresetPart* part) const;
    // Takes over the creation reference.
    void add(PresetPart* part) { parts.add(part); }

    // Object: the parts as the queue of the empty ID; loading keeps only PresetParts.
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

private:
    ObjectArray parts;
};

} // namespace Zyk
