// KVDeviceIconView: the picture of the mixer model in a panel's editor header, the image that
// the panel's parameter "deviceIcon" holds (the model's icon from the module's theme), drawn
// into the view's rectangle. It draws nothing while the parameter holds no image.
// Main thread only.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/view.h"

namespace Zyk
{
struct IImageProvider;
} // namespace Zyk

namespace Vantorin::Quillon
{

class KVDeviceIconView final : public Zyk::View
{
public:
    static constexpr const char* kViewName = "deviceIcon";

    // icon: the panel's "deviceIcon" parameter (null draws nothing); the view keeps it.
    KVDeviceIconView(Zyk::IImageProvider* icon, const Zyk::Rect& bounds);
    ~KVDeviceIconView() override;

    // The image drawn now, or null.
    Zyk::IUnknown* getImage() const;

protected:
    void draw(Zyk::Graphics& graphics) override;

private:
    Zyk::SharedPtr<Zyk::IImageProvider> icon;
};

} // namespace Vantorin::Quillon
