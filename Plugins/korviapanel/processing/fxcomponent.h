// The effect units of a mixer ("fx/ch1" and "fx/ch2" reverbs, "fx/ch3" and "fx/ch4" delays).
// The mixer runs the effects; the panel mirrors the loaded type and six generic values whose
// names and ranges the mixer sets for that type.
//
// FXComponent restores an effect in two phases: first only the type (the parameters whose name
// holds "type"), so that the mixer switches the effect, and 300 ms later every value, once the
// mixer has set the new type's ranges. A second restore within that time replaces the values
// the first would send.
//
// FXDelayComponent adds the tap tempo: taps at a steady interval set the delay time, each later
// tap moving it a quarter of the way towards the newest interval; a pause longer than the time
// can be starts a new run.
//
// In the effects editor each unit shows its kind's own controls (the view "FxUnit": a delay's tap
// button).
//
// KVFXTypeFilter is the first phase's rule as a storage filter.
//
// Created by the component-model builder for the templates; owned by the "fx" node; main thread
// (the deferred values arrive through the signal handler on the main thread).
#pragma once

#include "Plugins/korviapanel/processing/filteredload.h"
#include "componenttree/client/remotecomponent.h"

namespace Zyk
{
class Attributes;
}

namespace Vantorin::Quillon
{

class FXComponent : public QX::RemoteComponent
{
    ZYK_DECLARE_CLASS(FXComponent, QX::RemoteComponent)

    // How long the mixer is given to switch the effect before the values follow.
    static constexpr Zyk::int32 kValuesDelay = 300;

    FXComponent();
    FXComponent(const FXComponent& other);
    ~FXComponent() override;
    Object* clone() const override { return new FXComponent(*this); }

    // Restores the type at once and posts the values for later; answers the type's restore.
    bool load(const Zyk::Storage& storage) override;
    // "sendFXValues" restores every storable parameter from the saved data.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    // IViewFactory: "FxUnit" is the form of the unit's kind, bound to the unit.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;

protected:
    // The form of the kind's own controls in the effects editor; none for a plain unit.
    virtual const char* getUnitForm() const { return nullptr; }

private:
    Zyk::SharedPtr<Zyk::Attributes> savedValues;
};

class FXReverbComponent : public FXComponent
{
    ZYK_DECLARE_CLASS(FXReverbComponent, FXComponent)

    Object* clone() const override { return new FXReverbComponent(*this); }

protected:
    const char* getUnitForm() const override { return "Korvia/FxEditor.Reverb"; }
};

class FXDelayComponent : public FXComponent
{
    ZYK_DECLARE_CLASS(FXDelayComponent, FXComponent)

    // "param0_val", the delay time, and "tap" in the mixer's delay list.
    static constexpr Zyk::int32 kTagTime = 11;
    static constexpr Zyk::int32 kTagTap = 18;

    FXDelayComponent() = default;
    // The tap run goes with the copy; the time is the copy's own parameter.
    FXDelayComponent(const FXDelayComponent& other);
    Object* clone() const override { return new FXDelayComponent(*this); }

    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    // "tap" taps; every change then goes to the mixer.
    bool paramChanged(Zyk::IParameter* parameter) override;
    // One tap at the main loop's clock; nothing without a delay time.
    void tap();

protected:
    const char* getUnitForm() const override { return "Korvia/FxEditor.Delay"; }

private:
    Zyk::IParameter* timeParam = nullptr;
    Zyk::int64 lastTap = 0;  // ms of the main loop's clock
    Zyk::int32 tapCount = 0; // taps in the current run
    float interval = 0.f;    // ms, averaged
};

class KVFXTypeFilter : public BlockPresetFilter
{
    ZYK_DECLARE_CLASS(KVFXTypeFilter, QX::StorageFilter)

protected:
    bool accepts(const Zyk::CString& kind, const Zyk::CString& name) const override;
};

} // namespace Vantorin::Quillon
