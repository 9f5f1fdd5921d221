// KVNextWorkspaceParams: the parameters the rack panels' workspace shares, published in the
// object table as "://Workspace/KorviaNext/KorviaNext/CustomParams", where a channel's INFO
// ("openInfoPanel") raises "PlenchInfoPanel" and its input-source call ("openInputSourcePage")
// raises "ChannelInfoPage". The rack panels' editors show the channel info page while
// "PlenchInfoPanel" is 1; the page's Done lowers it again.
//
// One object for every rack panel of the process, as the panels share one workspace: each panel
// holds a reference (share()), and the last one to let go takes it out of the object table.
// Panel-side only: nothing of it goes to a mixer. Main thread only.
#pragma once

#include "framework/components/component.h"
#include "platform/base/sharedptr.h"

namespace Vantorin::Quillon
{

class KVNextWorkspaceParams final : public Zyk::Component
{
    ZYK_DECLARE_CLASS(KVNextWorkspaceParams, Zyk::Component)

    static constexpr const char* kUrl = "://Workspace/KorviaNext/KorviaNext/CustomParams";
    static constexpr const char* kInfoPanel = "PlenchInfoPanel";
    static constexpr const char* kInfoPage = "ChannelInfoPage";
    enum Tag : Zyk::int32
    {
        kInfoPanelTag = 0,
        kInfoPageTag = 1
    };

    // The published object, made and published when no panel holds it yet.
    static Zyk::SharedPtr<KVNextWorkspaceParams> share();

    KVNextWorkspaceParams();
    ~KVNextWorkspaceParams() override;
    KVNextWorkspaceParams(const KVNextWorkspaceParams&) = delete;
};

} // namespace Vantorin::Quillon
