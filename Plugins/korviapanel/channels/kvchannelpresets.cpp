// KVChannelComponent as a channel preset: its processing blocks saved to and loaded from a
// JSON document through the channel preset filter.
#include "Plugins/korviapanel/channels/kvchannelcomponent.h"

#include "Plugins/korviapanel/channels/kvchannelpresetfilter.h"
#include "Plugins/korviapanel/presets/kvpresetfilestream.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/archives/storage.h"
#include "framework/core/files/filetype.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/zyksystem.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

// An archive context that hands a fresh preset filter to the components.
SharedPtr<Attributes> presetContext()
{
    auto context = makeShared<Attributes>();
    auto filter = makeShared<KVChannelPresetFilter>();
    // The context has to hold its own reference to the filter (kShare), because the local one ends
    // when this function returns.
    context->setObject(QX::StorageFilter::kContextKey, filter.get(), IAttributes::kShare);
    return context;
}

} // namespace

tresult KVChannelComponent::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IStorable, iid, object)
    return QX::ChannelComponent::queryInterface(iid, object);
}

bool KVChannelComponent::getFormat(FileType& format) const
{
    // Without a "json" entry in the registry the method fails and leaves format as the caller
    // passed it.
    const FileTypeInfo* json = GetFileTypeRegistry().findByExtension("json");
    if (!json)
        return false;
    format = FileType(*json);
    return true;
}

bool KVChannelComponent::saveToStream(IStream& stream) const
{
    // The archive gets only a raw pointer to the context, so this local must outlive it; declared
    // first, it is destroyed last.
    SharedPtr<Attributes> context = presetContext();
    JsonArchive archive(stream, context.get(), CString());
    auto state = makeShared<Attributes>();
    // The preset's name and the channel's state share one attribute set, so a single
    // saveAttributes call writes both.
    storePresetNameAttribute(&stream, *state);
    save(Storage(*state, &archive));
    return archive.saveAttributes(CString(), *state);
}

bool KVChannelComponent::loadFromStream(IStream& stream)
{
    SharedPtr<Attributes> context = presetContext();
    JsonArchive archive(stream, context.get(), CString());
    auto state = makeShared<Attributes>();
    // The whole document is read before the channel is touched, so text that does not load leaves
    // its processing as it was.
    if (!archive.loadAttributes(CString(), *state))
        return false;
    return load(Storage(*state, &archive));
}

} // namespace Vantorin::Quillon
