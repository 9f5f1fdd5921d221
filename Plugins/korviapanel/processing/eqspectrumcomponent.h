// EQSpectrumComponent: the four-band parametric EQ of a channel or bus ("eq" of the channel
// templates). It is the display kit's EQ with one addition: the live spectrum of the channel's
// audio, measured by the panel's measurement client, laid behind the EQ curve. The curve view
// finds it as the EQ's IEqSpectrumHost.
//
// The overlay has three conditions: no client (the mixer's spectrum mode disabled and held at
// 0), a client with mode 0 (nothing measured), a client with mode 1 or 2 (the channel's port,
// analysed as a waterfall or in third-octave bands). The measurement runs only while a curve
// view shows the spectrum. The mixer's global "spectrum_plen_active" follows the mode.
//
// Created by the component-model builder for the templates; owned by its channel; main thread.
#pragma once

#include "dspkit/eqcomponent.h"
#include "dspkit/ieqspectrumhost.h"

#include <memory>

namespace DSPKit
{
class SpectrumComponent;
class SpectrumOutput;
} // namespace DSPKit

namespace Vantorin::QX
{
class ControlPanel;
}

namespace Vantorin::Quillon
{

class SonalyxClientComponent;
class SonalyxSpectrumComponent;

class EQSpectrumComponent : public DSPKit::EQComponent, public DSPKit::IEqSpectrumHost
{
    ZYK_DECLARE_CLASS(EQSpectrumComponent, DSPKit::EQComponent)

    enum Tags : Zyk::int32
    {
        kTagRangeLo = 1,
        kTagRangeHi = 2,
        kTagReset = 3
    };

    EQSpectrumComponent();
    // The EQ's state with a spectrum and an output of its own; the mixer's parameters are bound
    // again when the copy is initialised.
    EQSpectrumComponent(const EQSpectrumComponent& other);
    ~EQSpectrumComponent() override;
    Object* clone() const override { return new EQSpectrumComponent(*this); }

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(EQComponent)

    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    Zyk::tresult terminate() override;
    bool paramChanged(Zyk::IParameter* parameter) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // IEqSpectrumHost
    bool hasSecondSpectrum() override { return false; }
    Zyk::int32 getSpectrumMode() override;
    bool getSpectrum(DSPKit::SpectrumData& data, bool& changed, bool second) override;
    bool getSpectrumConfig(DSPKit::SpectrumConfig& config) override;
    Zyk::int32 getHopMultiple() override;
    float getSampleRate() override;
    void activateSpectrum(bool on) override;

    Zyk::int32 getPortIndex() const { return portIndex; }
    Zyk::int32 getAttachCount() const { return attachCount; }
    SonalyxSpectrumComponent* getSonalyxSpectrum() const { return spectrum; }
    SonalyxClientComponent* getSonalyxClient() const { return client; }
    DSPKit::SpectrumOutput* getOutput() const { return output.get(); }

private:
    SonalyxClientComponent* client = nullptr;     // not held: the panel clears it before it goes
    SonalyxSpectrumComponent* spectrum = nullptr; // child, held by the child list
    std::unique_ptr<DSPKit::SpectrumOutput> output;
    Zyk::int64 lastStamp = -1;
    Zyk::int32 attachCount = 0;
    Zyk::int32 portIndex = -1;
    Zyk::IParameter* rangeLo = nullptr;
    Zyk::IParameter* rangeHi = nullptr;
    Zyk::IParameter* resetParam = nullptr;
    // Held: a panel destroyed without terminating may take its global component first.
    Zyk::SharedPtr<Zyk::IParameter> activeParam; // the global "spectrum_plen_active"
    Zyk::SharedPtr<Zyk::IParameter> modeParam;   // the mixer's "psspectrumdisplaymode"

    void createSpectrum();
    void addOwnParameters();
    DSPKit::SpectrumComponent& analysis() const;
    void applyDisplayMode(Zyk::int32 mode);
    void applyLevelRange();
    QX::ControlPanel* findMixerComponent() const;
    void forgetMixerParameters();
    void signalConfigChanged();
};

} // namespace Vantorin::Quillon
