// KVChannelInfoView: the body of a rack panel's channel info page, the page of the channel an
// inspector focuses: the channel's own view "InfoPage" (the form "<strip form>.InfoPage" of its
// kind; a digital-only channel's "DigitalInfoPage"), bound to that channel. When the inspector's focus moves
// to another channel the page is made again for it. Made by the info page's controller (kvnextchannelinfo.h)
// for the form's view "ChannelInfoPage". Main thread only.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/parambinding.h"
#include "platform/zykgui/views/view.h"

namespace Vantorin::QX
{
class ChannelComponent;
class ChannelInspector;
} // namespace Vantorin::QX

namespace Vantorin::Quillon
{

class KVChannelInfoView final : public Zyk::View, public Zyk::ParamBinding::Listener
{
public:
    static constexpr const char* kViewName = "ChannelInfoPage";
    // The channel's view of the page, the form "<strip form>.InfoPage".
    static constexpr const char* kChannelView = "InfoPage";
    // The page of a channel that answers "isDigitalOnly" with 1 (the R16's inputs 17 to 32 and
    // aux buses 9 to 16), which has no analog source or output: "<strip form>.DigitalInfoPage".
    static constexpr const char* kDigitalChannelView = "DigitalInfoPage";

    // The page of the channel the inspector focuses, in a view of the size of bounds; the view
    // keeps the inspector.
    KVChannelInfoView(QX::ChannelInspector& inspector, const Zyk::Rect& bounds);
    ~KVChannelInfoView() override;

    // The channel whose page shows; null while the inspector focuses none.
    QX::ChannelComponent* getChannel() const { return channel.get(); }

    // ParamBinding::Listener: the inspector's "focusChannel" moved.
    void paramChanged(Zyk::ParamBinding& binding) override;

protected:
    void sizeChanged() override;

private:
    Zyk::SharedPtr<QX::ChannelInspector> inspector;
    Zyk::SharedPtr<QX::ChannelComponent> channel;
    Zyk::SharedPtr<Zyk::View> page; // the channel's, a child
    Zyk::ParamBinding focus{*this};

    void showFocusedChannel();
};

} // namespace Vantorin::Quillon
