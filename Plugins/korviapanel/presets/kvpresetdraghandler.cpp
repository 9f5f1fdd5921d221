/*
 * Sorts out which dragged presets a mediator takes and frames the drop area while a drag is over
 * it. The filter turns a preset's location into a kind index and looks that up in its accepted
 * list. The handler holds counted references to the mediator a drop goes to and to the frame's
 * sprite. The frame comes down before the base class handles the drop, before a new frame goes up,
 * and with the handler.
 */
#include "Plugins/korviapanel/presets/kvpresetdraghandler.h"

#include "Plugins/korviapanel/presets/kvpresetmediator.h"
#include "framework/core/files/url.h"
#include "framework/module/presets/preset.h"

#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/views/isprite.h"
#include "platform/zykgui/views/view.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVPresetDragHandler, PresetDragHandler)

tresult KVPresetTypeFilter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IObjectFilter, iid, object)
    return Unknown::queryInterface(iid, object);
}

bool KVPresetTypeFilter::accept(IUnknown* object)
{
    UnknownPtr<IPreset> preset(object);
    Url location;
    // The kind is read from the location, so a preset that cannot give one is refused like an
    // object that is no preset.
    if (!preset || !preset->getUrl(location))
        return false;
    const int32 index = findPresetTypeIndex(location);
    return index >= 0 && std::find(types.begin(), types.end(), index) != types.end();
}

namespace
{

constexpr Color kHighlightColor{255, 200, 40};
constexpr float kHighlightWidth = 2.f;

// A frame around the whole drop area.
class HighlightFrame final : public RefCounted<IDrawable>
{
public:
    explicit HighlightFrame(const Rect& size) : size(size) {}
    void draw(Graphics& graphics, const Rect&) override
    {
        // Inset by 1, half the pen's width: an area of 200 by 50 gets a rectangle from 1,1 to
        // 199,49.
        graphics.drawRect({1, 1, size.getWidth() - 1, size.getHeight() - 1},
                          Pen{kHighlightColor, kHighlightWidth});
    }
    float getOpacity() const override { return 1.f; }

private:
    Rect size;
};

} // namespace

KVPresetDragHandler::KVPresetDragHandler(IView* view) : PresetDragHandler(view) {}

KVPresetDragHandler::~KVPresetDragHandler()
{
    hideHighlight();
}

void KVPresetDragHandler::showHighlight(View& view, const Rect& area)
{
    // One frame per handler: without this, a second call would replace the reference to a sprite
    // that was not hidden.
    hideHighlight();
    void* object = nullptr;
    if (GetPlugInManager().createInstance(kSpriteImageClassID, ISpriteImage::iid, &object) != kResultOk ||
        !object)
        return;
    auto sprite = SharedPtr<ISpriteImage>::adopt(static_cast<ISpriteImage*>(object));
    const Rect size{0, 0, area.getWidth(), area.getHeight()};
    auto frame = SharedPtr<HighlightFrame>::adopt(new HighlightFrame(size));
    if (sprite->setup(&view, size, frame.get(), ISpriteImage::kUpdateNow) != kResultOk)
        return;
    UnknownPtr<IDragSprite> shown(sprite.get());
    if (!shown)
        return;
    shown->moveTo({area.left, area.top}, false);
    shown->show(true);
    // Set last, so a failure in an earlier step leaves isHighlightShown false.
    highlight = SharedPtr<IUnknown>(static_cast<IUnknown*>(sprite.get()));
}

void KVPresetDragHandler::hideHighlight()
{
    if (UnknownPtr<IDragSprite> shown{highlight.get()})
        shown->hide(true);
    highlight = nullptr;
}

bool KVPresetDragHandler::afterDrop(const GUIDragEvent& event)
{
    hideHighlight();
    return PresetDragHandler::afterDrop(event);
}

void KVPresetDragHandler::setDropTarget(KVPresetMediator* mediator)
{
    dropTarget = SharedPtr<Object>(mediator);
}

KVPresetMediator* KVPresetDragHandler::getDropTarget() const
{
    // The cast holds because setDropTarget accepts nothing but a mediator.
    return static_cast<KVPresetMediator*>(dropTarget.get());
}

} // namespace Vantorin::Quillon
