/*
 * Turns a change of one of eight numbered button parameters into a request to the mixer:
 * paramChanged() works out the group from the parameter's tag, and storeMuteGroup() sends the
 * message through the panel at the root of the tree.
 */
#include "Plugins/korviapanel/setup/kvmutegroupcomponent.h"

#include "Plugins/korviapanel/model/mixerpanel.h"
#include "componenttree/client/controlpanel.h"
#include "componenttree/wire/messageattributes.h"
#include "platform/zyktext/variant.h"

#include <string>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVMuteGroupComponent, QX::RemoteComponent)

namespace
{

constexpr char kStoreParam[] = "store";
constexpr char kComponentUrl[] = "mutegroup";

} // namespace

KVMuteGroupComponent::KVMuteGroupComponent()
{
    ParamContainer& params = getParams();
    params.addParam(kStoreParam, kStoreTag);
    for (int32 group = 0; group < kGroupCount; ++group)
        params.addParam(CString((kStoreParam + std::to_string(group + 1)).c_str()), kFirstStoreTag + group);
}

bool KVMuteGroupComponent::paramChanged(IParameter* parameter)
{
    const int32 tag = parameter ? parameter->getTag() : -1;
    // The tags run from 1001 to 1008 without a gap, so the group index is the tag minus 1001:
    // "store3" has tag 1003 and gives 2. A null parameter counts as tag -1 and only reaches the
    // base class.
    if (tag >= kFirstStoreTag && tag < kFirstStoreTag + kGroupCount)
    {
        if (IParameter* store = getParameterByTag(kStoreTag))
            store->setValue(Variant(int32(0)), false);
        storeMuteGroup(tag - kFirstStoreTag);
    }
    return RemoteComponent::paramChanged(parameter);
}

void KVMuteGroupComponent::storeMuteGroup(int32 index)
{
    MixerPanel* panel = MixerPanel::of(getRoot());
    if (!panel)
        return;
    auto message = makeShared<QX::MessageAttributes>(kMessageId);
    message->setUrl(String(kComponentUrl));
    message->setAttribute(CString(kIndexKey), Variant(index), 0);
    panel->getControlPanel().sendMessage(*message);
}

} // namespace Vantorin::Quillon
