/*
 * Shows the picture that one bound parameter supplies, and flips a second bound parameter between
 * 0 and 1 on a press. The picture is not cached: each draw asks the parameter for it again, so a
 * change needs no more than a repaint. Both bindings report to the same listener method, which
 * tells them apart by address.
 */
#include "Plugins/korviapanel/views/kvchanneliconview.h"

#include "platform/base/iparameter.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

constexpr Color kEmptyFrame{0x5a, 0x61, 0x68, 0xff};

} // namespace

KVChannelIconView::KVChannelIconView(IParameter* iconParameter, IParameter* pickerParameter,
                                     const Rect& bounds)
{
    setKind(kViewName);
    setName(kViewName);
    setRect(bounds);
    icon.bind(iconParameter);
    picker.bind(pickerParameter);
}

IUnknown* KVChannelIconView::getImage() const
{
    UnknownPtr<IImageProvider> provider(icon.getParameter());
    return provider ? provider->getImage() : nullptr;
}

void KVChannelIconView::draw(Graphics& graphics)
{
    // The channel's pictures come from the panel's theme, whose images are all of the GUI
    // library's one image class.
    if (auto* image = static_cast<Image*>(getImage()))
        graphics.drawImage(*image, getLocalRect());
    else
    {
        Rect frame = getLocalRect();
        frame.right -= 1;
        frame.bottom -= 1;
        graphics.drawRect(frame, Pen{kEmptyFrame, 1.f});
    }
}

bool KVChannelIconView::onMouseDown(const MouseEvent&)
{
    // With no picker bound the press is reported as not handled.
    IParameter* shown = picker.getParameter();
    if (!shown)
        return false;
    Variant value;
    shown->getValue(value);
    shown->beginEdit();
    // Every nonzero value counts as on, so 1 and 2 both become 0, while 0 becomes 1.
    shown->setValue(Variant(int32(value.asInt() != 0 ? 0 : 1)), true);
    shown->endEdit();
    return true;
}

void KVChannelIconView::paramChanged(ParamBinding& binding)
{
    if (&binding == &icon)
        invalidate();
}

} // namespace Vantorin::Quillon
