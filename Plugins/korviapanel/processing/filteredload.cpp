#include "Plugins/korviapanel/processing/filteredload.h"

#include "framework/core/archives/archive.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/containers/memorystream.h"

#include <memory>

namespace Vantorin::Quillon
{

using namespace Zyk;

bool loadThroughFilter(const Storage& storage, QX::StorageFilter& filter,
                       const std::function<bool(const Storage&)>& load)
{
    // The loads reach the context only through an archive; a storage made without one (a
    // list restored in memory) gets an archive that never reads or writes a byte.
    SharedPtr<MemoryStream> stream;
    std::unique_ptr<JsonArchive> ownArchive;
    Archive* archive = storage.getArchive();
    if (!archive)
    {
        stream = makeShared<MemoryStream>();
        ownArchive = std::make_unique<JsonArchive>(*stream, nullptr, CString());
        archive = ownArchive.get();
    }
    if (!archive->getContext())
    {
        auto context = makeShared<Attributes>();
        archive->setContext(context.get());
    }
    Attributes& context = *archive->getContext();
    SharedPtr<Object> previous(context.getObject(QX::StorageFilter::kContextKey));
    context.setObject(QX::StorageFilter::kContextKey, &filter, IAttributes::kShare);
    const bool result = load(Storage(storage.getAttributes(), archive));
    if (previous)
        context.setObject(QX::StorageFilter::kContextKey, previous.get(), IAttributes::kShare);
    else
        context.removeAttribute(QX::StorageFilter::kContextKey);
    return result;
}

} // namespace Vantorin::Quillon
