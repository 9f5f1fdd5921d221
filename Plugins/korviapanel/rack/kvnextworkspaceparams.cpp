#include "Plugins/korviapanel/rack/kvnextworkspaceparams.h"

#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS(KVNextWorkspaceParams, Component)

namespace
{

// The object table's name of the URL: its path without the empty protocol's "://".
constexpr const char* kPublishedName = KVNextWorkspaceParams::kUrl + 3;

// The object while it is published; the panels' references keep it.
KVNextWorkspaceParams* published = nullptr;

} // namespace

SharedPtr<KVNextWorkspaceParams> KVNextWorkspaceParams::share()
{
    if (published)
        return SharedPtr<KVNextWorkspaceParams>(published);
    auto made = makeShared<KVNextWorkspaceParams>();
    // A name taken already (by another module's workspace) leaves this one unpublished: the
    // panels still read its flags, but no channel reaches them.
    if (GetObjectTable().registerObject(static_cast<IController*>(made.get()), UIDBytes(), kPublishedName,
                                        0) == kResultOk)
        published = made.get();
    return made;
}

KVNextWorkspaceParams::KVNextWorkspaceParams() : Component(String("CustomParams"))
{
    getParams().addInteger(0, 1, kInfoPanel, kInfoPanelTag);
    getParams().addInteger(0, 1, kInfoPage, kInfoPageTag);
}

KVNextWorkspaceParams::~KVNextWorkspaceParams()
{
    if (published != this)
        return;
    GetObjectTable().unregisterObject(static_cast<IController*>(this));
    published = nullptr;
}

} // namespace Vantorin::Quillon
