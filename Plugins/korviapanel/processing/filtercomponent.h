// FilterComponent: the high-pass filter of a channel ("filter" of the channel templates): an EQ
// with one LowCut band on "hpf". The mixer knows no on/off for it: the filter is off while "hpf"
// sits at its minimum. "on" shows that to the views both ways: it follows "hpf", and switching
// it off moves "hpf" to its minimum; switching it on leaves "hpf" until it next changes.
//
// Created by the component-model builder for the templates; owned by its channel; main thread.
#pragma once

#include "dspkit/eqcomponent.h"

namespace Vantorin::Quillon
{

class FilterComponent : public DSPKit::EQComponent
{
    ZYK_DECLARE_CLASS(FilterComponent, DSPKit::EQComponent)

    static constexpr Zyk::int32 kTagFrequency = 0;
    static constexpr Zyk::int32 kTagOn = 100;

    FilterComponent();
    FilterComponent(const FilterComponent& other);
    ~FilterComponent() override;
    Object* clone() const override { return new FilterComponent(*this); }

    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    bool paramChanged(Zyk::IParameter* parameter) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

private:
    Zyk::IParameter* frequencyParam = nullptr;
    Zyk::IParameter* onParam = nullptr;
    bool observing = false;

    void updateOnState();
};

} // namespace Vantorin::Quillon
