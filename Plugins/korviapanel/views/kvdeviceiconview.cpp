#include "Plugins/korviapanel/views/kvdeviceiconview.h"

#include "platform/base/iparamtypes.h"
#include "platform/zykgui/views/graphics.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

KVDeviceIconView::KVDeviceIconView(IImageProvider* icon, const Rect& bounds) : icon(icon)
{
    setKind(kViewName);
    setName(kViewName);
    setRect(bounds);
}

KVDeviceIconView::~KVDeviceIconView() = default;

IUnknown* KVDeviceIconView::getImage() const
{
    return icon ? icon->getImage() : nullptr;
}

void KVDeviceIconView::draw(Graphics& graphics)
{
    // The panel takes its icon from the theme, whose images are all of the GUI library's one
    // image class.
    if (auto* image = static_cast<Image*>(getImage()))
        graphics.drawImage(*image, getLocalRect());
}

} // namespace Vantorin::Quillon
