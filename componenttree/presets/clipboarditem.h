// ClipboardItem: a copy of one object's state, to be pasted onto another object of the same
// kind (a channel strip, an effect, a graphic EQ). An object that stores itself into a stream
// (IStorable) is copied so; any other framework object (a component) is copied as the JSON of
// the attribute tree its save writes, under the item's storage filter, so that only what the
// filter accepts is copied and pasted.
//
// Made empty by its users, who set the filter; main thread.
#pragma once

#include "componenttree/model/storagefilter.h"
#include "framework/core/containers/memorystream.h"

namespace Zyk
{
class Attributes;
}

namespace Vantorin::QX
{

class ClipboardItem : public Zyk::Object
{
    ZYK_DECLARE_CLASS(ClipboardItem, Zyk::Object)

    static constexpr Zyk::int32 kInitialDataBytes = 1024;

    ClipboardItem();
    ~ClipboardItem() override;

    // An object that offers IStorageFilter (retained), or null for no filter.
    void setFilter(Zyk::Object* newFilter) { filter = Zyk::SharedPtr<Zyk::Object>(newFilter); }
    Zyk::Object* getFilter() const { return filter.get(); }
    const Zyk::MemoryStream& getData() const { return *data; }

    // Writes the object's state from the start of the data; false when the object cannot be
    // stored or the write failed.
    bool store(Zyk::IUnknown* object);
    // Reads the state back into the object; false (the object unchanged) when nothing valid
    // was stored or the object cannot be restored.
    bool restore(Zyk::IUnknown* object);

private:
    Zyk::SharedPtr<Zyk::Object> filter;
    Zyk::SharedPtr<Zyk::MemoryStream> data;

    Zyk::SharedPtr<Zyk::Attributes> makeContext() const;
};

} // namespace Vantorin::QX
