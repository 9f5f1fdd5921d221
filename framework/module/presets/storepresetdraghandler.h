// StorePresetDragHandler: what a preset list (or any place that keeps presets) gives a drag
// that carries current settings, as a preset component's grip drags them: it takes every
// dragged object that converts to a preset mediator (only those its filter accepts, when it has
// one) and, once they are dropped, stores each as a new preset in its handler's write location.
// A dropped preset never replaces another: its name is made unique against the preset manager,
// its file name against the folder. Browsers hear "RevealPreset" with the first one stored, so
// they can select it. A handler lives for one drag; main thread only.
#pragma once

#include "framework/components/application/iobjectfilter.h"
#include "framework/components/gui/draghandler.h"
#include "framework/core/files/url.h"
#include "framework/module/gui/spritebuilder.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

#include <vector>

namespace Zyk
{

class Attributes;
struct IPresetMediator;

class StorePresetDragHandler : public DragHandler
{
    ZYK_DECLARE_CLASS(StorePresetDragHandler, DragHandler)

public:
    static constexpr const char* kRevealPreset = "RevealPreset";

    // filter: which mediators are taken (counted; null takes every one).
    explicit StorePresetDragHandler(IView* view = nullptr, IObjectFilter* filter = nullptr);
    Object* clone() const override { return new StorePresetDragHandler(*this); }

    // Stores every mediator taken as a new preset; one without a write location, or whose store
    // fails, is skipped. Signals "RevealPreset" (url, meta information) with the first stored.
    // Answers how many were stored.
    int32 storePresets();
    // Where the first preset of the last storePresets went; empty when none was stored.
    const Url& getFirstStored() const { return firstStored; }
    // What the drag shows: the header once something was taken, then one label per mediator.
    const std::vector<String>& getLabels() const { return labels; }

    // The mediator an object stands for, through the module's object converter; null for none.
    static SharedPtr<IPresetMediator> toPresetMediator(IUnknown* object);

    // A drop stores what was taken.
    bool afterDrop(const GUIDragEvent& event) override;

protected:
    SharedPtr<IUnknown> prepareItem(IUnknown* item, IDragSession& session) override;
    // "Store Preset" heads the labels when anything was taken.
    void finishPrepare() override;

private:
    SharedPtr<IObjectFilter> filter;
    std::vector<String> labels;
    SpriteBuilder sprite;
    Url firstStored;

    bool storePreset(IPresetMediator& mediator, SharedPtr<Attributes>& storedMetaInfo, Url& stored);
};

} // namespace Zyk
