// GEQComponent: one 31-band graphic EQ of a main or aux output ("geq/ch1", "geq/ch2", ... of
// the templates, parameter list "GEQ"). It adds a "reset" that flattens the EQ, and restores
// from presets and scenes only what a graphic-EQ preset is about: the band gains and the on
// switch; the stereo link and the name stay as the mixer has them.
//
// GEQPresetFilter is that rule as a storage filter: every node, of the parameters only those
// named "gain..." and "on".
//
// Created by the component-model builder for the templates; owned by the "geq" container; main
// thread.
#pragma once

#include "Plugins/korviapanel/processing/filteredload.h"
#include "componenttree/client/remotecomponent.h"

namespace Vantorin::Quillon
{

class GEQComponent : public QX::RemoteComponent
{
    ZYK_DECLARE_CLASS(GEQComponent, QX::RemoteComponent)

    static constexpr Zyk::int32 kTagReset = 1000;
    static constexpr Zyk::int32 kBandCount = 31;

    GEQComponent();
    GEQComponent(const GEQComponent& other);
    Object* clone() const override { return new GEQComponent(*this); }

    // "reset" (any change) sets every band's gain to its default, told to the mixer; the
    // others go to the mixer as for every mirrored node.
    bool paramChanged(Zyk::IParameter* parameter) override;
    // Restores the gains and "on" only; a gain missing from the data goes to its default.
    bool load(const Zyk::Storage& storage) override;

private:
    Zyk::IParameter* resetParam = nullptr;
};

class GEQPresetFilter : public BlockPresetFilter
{
    ZYK_DECLARE_CLASS(GEQPresetFilter, QX::StorageFilter)

protected:
    bool accepts(const Zyk::CString& kind, const Zyk::CString& name) const override;
};

} // namespace Vantorin::Quillon
