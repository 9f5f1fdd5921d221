/*
 * Connects the info page's form to the shared workspace parameters and makes the page's view for
 * the panel's inspector. The form finds parameters through findParameter, and a press of Done
 * comes back through paramChanged, which writes to the workspace.
 */
#include "Plugins/korviapanel/rack/kvnextchannelinfo.h"

#include "Plugins/korviapanel/rack/kvnextworkspaceparams.h"
#include "Plugins/korviapanel/views/kvchannelinfoview.h"
#include "componenttree/model/channelinspector.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(KVNextChannelInfo, Component)

KVNextChannelInfo::KVNextChannelInfo(QX::ChannelInspector* inspector)
    : Component(String(kName)), workspace(KVNextWorkspaceParams::share()), inspector(inspector)
{
    getParams().addInteger(0, 1, "infoDone", kDoneTag);
}

// The copy shares the workspace but has no inspector, so its createView leaves the info page to
// the base class.
KVNextChannelInfo::KVNextChannelInfo(const KVNextChannelInfo& other)
    : Component(other), workspace(other.workspace), inspector(nullptr)
{
}

KVNextChannelInfo::~KVNextChannelInfo() = default;

IParameter* KVNextChannelInfo::findParameter(const CString& name)
{
    // Own parameters win over workspace parameters of the same name.
    if (IParameter* own = Component::findParameter(name))
        return own;
    return workspace->findParameter(name);
}

bool KVNextChannelInfo::paramChanged(IParameter* parameter)
{
    if (!parameter || parameter->getTag() != kDoneTag)
        return false;
    Variant pressed;
    parameter->getValue(pressed);
    // A press (1) sets the info panel flag to 0; the release (0) counts as handled but writes
    // nothing.
    if (pressed.asInt() != 0)
        if (IParameter* shown = workspace->getParameterByTag(KVNextWorkspaceParams::kInfoPanelTag))
            shown->setValue(Variant(int32(0)), true);
    return true;
}

IView* KVNextChannelInfo::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    if (name == KVChannelInfoView::kViewName && inspector)
        return new KVChannelInfoView(*inspector, bounds);
    return Component::createView(name, data, bounds);
}

} // namespace Vantorin::Quillon
