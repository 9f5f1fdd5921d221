/*
 * Moves one object's state through a memory stream by one of two routes, chosen alike in both
 * directions: an IStorable object reads and writes the stream itself, any other Object goes
 * through an attribute tree kept as JSON. A restore therefore needs a target that takes the same
 * route as the source did. The filter reaches only the JSON route, inside the archive's context.
 */
#include "componenttree/presets/clipboarditem.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/archives/storableobject.h"
#include "framework/core/archives/storage.h"

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(ClipboardItem, Object)

ClipboardItem::ClipboardItem() : data(makeShared<MemoryStream>(kInitialDataBytes)) {}

ClipboardItem::~ClipboardItem() = default;

SharedPtr<Attributes> ClipboardItem::makeContext() const
{
    auto context = makeShared<Attributes>();
    if (filter)
        context->setObject(StorageFilter::kContextKey, filter.get(), IAttributes::kShare);
    return context;
}

bool ClipboardItem::store(IUnknown* object)
{
    // Storing again starts from an empty stream, so no tail of a longer earlier state remains
    // behind the new one.
    data->getStream().setSize(0);
    data->seek(0, IStream::kSeekSet);
    if (UnknownPtr<IStorable> storable{object})
        return storable->saveToStream(*data);
    Object* source = Object::castFrom(object);
    if (!source)
        return false;
    SharedPtr<Attributes> context = makeContext();
    JsonArchive archive(*data, context.get(), CString());
    auto state = makeShared<Attributes>();
    source->save(Storage(*state, &archive));
    return archive.saveAttributes(CString(), *state);
}

bool ClipboardItem::restore(IUnknown* object)
{
    if (UnknownPtr<IStorable> storable{object})
    {
        data->seek(0, IStream::kSeekSet);
        return storable->loadFromStream(*data);
    }
    Object* target = Object::castFrom(object);
    if (!target)
        return false;
    SharedPtr<Attributes> context = makeContext();
    JsonArchive archive(*data, context.get(), CString());
    auto state = makeShared<Attributes>();
    // Writing leaves the position behind the last byte, so reading has to go back to the start
    // first.
    data->seek(0, IStream::kSeekSet);
    // Parsing comes before load, so data that cannot be read leaves the target untouched.
    if (!archive.loadAttributes(CString(), *state))
        return false;
    return target->load(Storage(*state, &archive));
}

} // namespace Vantorin::QX
