// KVNextChannelInfo: the controller of the rack panels' channel info page, the panel's child
// "ChannelInfo". The page shows while the workspace's "PlenchInfoPanel" is 1 (a channel's INFO
// raises it) and shows the channel the panel's "ChannelInspector" focuses: the channel whose
// INFO was pressed, or the one selected since. The page's form reads the workspace's flags
// through it, and its Done ("infoDone") lowers "PlenchInfoPanel".
//
// Owned by its panel; the inspector is the panel's too (not counted). A copy shows no channel.
// Main thread only.
#pragma once

#include "framework/components/component.h"
#include "platform/base/sharedptr.h"

namespace Vantorin::QX
{
class ChannelInspector;
}

namespace Vantorin::Quillon
{

class KVNextWorkspaceParams;

class KVNextChannelInfo final : public Zyk::Component
{
    ZYK_DECLARE_CLASS(KVNextChannelInfo, Zyk::Component)

    static constexpr const char* kName = "ChannelInfo";
    static constexpr Zyk::int32 kDoneTag = 100;

    explicit KVNextChannelInfo(QX::ChannelInspector* inspector = nullptr);
    KVNextChannelInfo(const KVNextChannelInfo& other);
    ~KVNextChannelInfo() override;

    Object* clone() const override { return new KVNextChannelInfo(*this); }

    KVNextWorkspaceParams& getWorkspace() const { return *workspace; }
    QX::ChannelInspector* getInspector() const { return inspector; }

    // IController: its own "infoDone", then the workspace's "PlenchInfoPanel" and
    // "ChannelInfoPage".
    Zyk::IParameter* findParameter(const Zyk::CString& name) override;
    // IParamObserver: Done pressed.
    bool paramChanged(Zyk::IParameter* parameter) override;
    // IViewFactory: "ChannelInfoPage", the focused channel's page (kvchannelinfoview.h).
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;

private:
    Zyk::SharedPtr<KVNextWorkspaceParams> workspace;
    QX::ChannelInspector* inspector;
};

} // namespace Vantorin::Quillon
