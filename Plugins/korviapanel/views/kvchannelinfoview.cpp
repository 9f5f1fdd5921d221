/*
 * Keeps one child view in step with the channel an inspector focuses. The constructor and each
 * change of the bound focus parameter run the same method, which replaces the child only when the
 * channel differs. A resize passes the new size on to that child.
 */
#include "Plugins/korviapanel/views/kvchannelinfoview.h"

#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

KVChannelInfoView::KVChannelInfoView(QX::ChannelInspector& inspector, const Rect& bounds)
    : inspector(&inspector)
{
    setKind(kViewName);
    setName(kViewName);
    setRect(bounds);
    focus.bind(static_cast<IController*>(&inspector), CString("focusChannel"));
    showFocusedChannel();
}

KVChannelInfoView::~KVChannelInfoView() = default;

void KVChannelInfoView::paramChanged(ParamBinding&)
{
    showFocusedChannel();
}

void KVChannelInfoView::sizeChanged()
{
    if (page)
        page->setRect(getLocalRect());
}

void KVChannelInfoView::showFocusedChannel()
{
    QX::ChannelComponent* focused = inspector->getFocusChannel();
    if (focused == channel.get())
        return;
    // The old page leaves the view while the reference to it still exists; clearing it first would
    // lose the pointer to remove.
    if (page)
        removeChild(page.get());
    page = nullptr;
    // Stored before the page is made, so a channel that yields no view is not asked again until
    // the focus moves.
    channel = SharedPtr<QX::ChannelComponent>(focused);
    if (!focused)
        return;
    Variant digital;
    const bool digitalOnly = focused->getProperty(digital, CString("isDigitalOnly")) && digital.asInt() != 0;
    auto made = SharedPtr<IView>::adopt(focused->createView(
        CString(digitalOnly ? kDigitalChannelView : kChannelView), Variant(), getLocalRect()));
    page = SharedPtr<View>(View::fromIView(made.get()));
    if (!page)
        return;
    page->setRect(getLocalRect());
    addChild(page.get());
}

} // namespace Vantorin::Quillon
