// Dropping panel presets onto a mixer component's views. KVPresetTypeFilter accepts the presets
// whose file is of one of the kinds a mediator takes; KVPresetDragHandler is the handler a
// mediator gives a drag its views accept: it takes the dragged presets through that filter,
// shows "Copy <name>", remembers the mediator the drop goes to and, while the drag is over the
// drop area (all of a strip, not only the control under the pointer), frames that area.
//
// A handler and its filter live for one drag; main thread only.
#pragma once

#include "framework/components/application/iobjectfilter.h"
#include "framework/module/presets/presetdraghandler.h"
#include "platform/base/unknown.h"

#include <vector>

namespace Zyk
{
class View;
}

namespace Vantorin::Quillon
{

class KVPresetMediator;

class KVPresetTypeFilter : public Zyk::Unknown, public Zyk::IObjectFilter
{
public:
    explicit KVPresetTypeFilter(std::vector<Zyk::int32> types) : types(std::move(types)) {}

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Unknown)

    // A preset whose location's file type is of one of the kinds.
    bool accept(Zyk::IUnknown* object) override;

private:
    std::vector<Zyk::int32> types;
};

class KVPresetDragHandler : public Zyk::PresetDragHandler
{
    ZYK_DECLARE_CLASS(KVPresetDragHandler, Zyk::PresetDragHandler)

    explicit KVPresetDragHandler(Zyk::IView* view = nullptr);
    KVPresetDragHandler(const KVPresetDragHandler& other) = default;
    Zyk::Object* clone() const override { return new KVPresetDragHandler(*this); }

    ~KVPresetDragHandler() override;

    // The mediator a drop goes to (counted), or null.
    void setDropTarget(KVPresetMediator* mediator);
    KVPresetMediator* getDropTarget() const;
    // Frames area (in view's coordinates) until the drop, or until the handler goes.
    void showHighlight(Zyk::View& view, const Zyk::Rect& area);
    void hideHighlight();
    bool isHighlightShown() const { return highlight != nullptr; }

    // The frame goes before the drop is handled.
    bool afterDrop(const Zyk::GUIDragEvent& event) override;

protected:
    // The labels name the presets only: a panel preset has no class.
    bool showsClassName() override { return false; }

private:
    Zyk::SharedPtr<Zyk::Object> dropTarget;
    Zyk::SharedPtr<Zyk::IUnknown> highlight; // the sprite image framing the area
};

} // namespace Vantorin::Quillon
