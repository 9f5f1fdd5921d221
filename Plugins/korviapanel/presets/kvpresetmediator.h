// KVPresetMediator: the child "Presets" of every mixer component that has presets (a channel
// strip and its gate, compressor and EQ, a graphic EQ, an effect, the panel itself). It ties the
// component to one panel preset kind (KVPresetType): it names presets made from the component,
// stores and restores them through the preset (KVPreset), and takes preset files dropped on the
// component's views ("dataTarget", IDataTarget), restoring the first one that is of its kind
// (a gate, compressor or EQ also takes a channel preset, the channel names a scene).
//
// The target is the component the mediator is made for, which adds it as its child and owns it;
// a copy of a tree serves the copied component. KVCustomPresetTarget (kvcustompresettarget.h)
// serves no component and stores itself instead.
//
// KVPresetMediatorToPresetFilter lets a dragged mediator stand for a preset of its component's
// current state (held in memory, named by the mediator), so that the state dragged from one
// component's grip can be dropped on another of the same kind.
//
// Owned by its component as a child; main thread only.
#pragma once

#include "Plugins/korviapanel/presets/kvpresettype.h"
#include "framework/components/component.h"
#include "framework/module/objects/objectconverter.h"
#include "framework/module/presets/presetmediator.h"
#include "platform/zykgui/views/idatatarget.h"

#include <vector>

namespace Vantorin::QX
{
class RemoteComponent;
}

namespace Vantorin::Quillon
{

class KVPresetMediator : public Zyk::Component, public Zyk::IPresetMediator, public Zyk::IDataTarget
{
    ZYK_DECLARE_CLASS(KVPresetMediator, Zyk::Component)

    static constexpr const char* kName = "Presets";
    static constexpr const char* kDataTargetName = "dataTarget";
    static constexpr const char* kDragControlName = "DragControl";

    // target: the component that adds the mediator as its child; null for none.
    explicit KVPresetMediator(QX::RemoteComponent* target = nullptr, Zyk::int32 presetType = 0,
                              const Zyk::String& name = Zyk::String(kName));
    KVPresetMediator(const KVPresetMediator& other);

    Zyk::Object* clone() const override { return new KVPresetMediator(*this); }

    Zyk::int32 getPresetType() const { return presetType; }
    const KVPresetType& getType() const { return Quillon::getPresetType(presetType); }
    // The served component; null for a custom target.
    QX::RemoteComponent* getTarget() const;
    // The kinds of preset files the mediator takes from a drag of dragged (a mediator dragged
    // onto a block's view brings no channel preset).
    std::vector<Zyk::int32> getAcceptedTypes(Zyk::IUnknown* dragged) const;
    // The component's child of that name when it is a mediator of that kind; else null.
    static KVPresetMediator* findChildMediator(const Zyk::Component& component, const Zyk::String& name,
                                               Zyk::int32 presetType);

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Component)

    // IPresetMediator
    bool getPresetMetaInfo(Zyk::IAttributes&) override { return false; }
    Zyk::IUnknown* getPresetTarget() override;
    // The kind's MIME type.
    const Zyk::String& getPresetTypeName() override;
    // The target's text; else the last level of the kind's folder ("Reverb"); else the kind's
    // description ("Aux Mix").
    const Zyk::String& makePresetName(Zyk::String& name, bool forFile) override;
    bool storePreset(Zyk::IPreset& preset) override;
    bool restorePreset(Zyk::IPreset& preset) override;

    // IDataTarget: data is the drag session. A drag of this mediator itself is refused.
    bool canInsertData(Zyk::IUnknown* data, Zyk::IUnknown* session, Zyk::IView* view,
                       const Zyk::DataTargetIndex& index) override;
    // Restores the first preset the drag carries; true.
    bool insertData(Zyk::IUnknown* data, Zyk::IUnknown* session, const Zyk::DataTargetIndex& index) override;

    // IController: "dataTarget" is the mediator itself.
    Zyk::IUnknown* getObject(const Zyk::CString& name) override;
    // IViewFactory: "DragControl" is the grip that drags the component's current state out as a
    // preset of the mediator's kind.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;

protected:
    Zyk::int32 presetType;

private:
    // Made for a component, which then owns it: the target is always its parent, so that a
    // copied tree's mediator serves the copied component and a mediator that outlives its
    // component (held by a drag) serves none.
    bool servesParent;
    Zyk::String presetTypeName;
};

class KVPresetMediatorToPresetFilter : public Zyk::Unknown, public Zyk::IConvertFilter
{
public:
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Unknown)

    // IPreset from a KVPresetMediator.
    bool canConvert(Zyk::IUnknown* object, const Zyk::UID& target) override;
    Zyk::IUnknown* convert(Zyk::IUnknown* object, const Zyk::UID& target) override;
};

} // namespace Vantorin::Quillon
