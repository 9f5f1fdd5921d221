// GEQContainer: the mixer's graphic EQs ("geq" of the templates, the GEQComponents its
// children). It chooses the EQ the editor shows ("selected", and "selectedMini" for the small
// view), names them for display, and, while the panel has a measurement client, shows the live
// spectrum of the selected EQ's output behind the faders. To measure an output the mixer must
// route it to its digital output route 7, so the selection moves that route while the spectrum
// is on. The mixer's global "spectrum_geq_active" mirrors whether it is on.
//
// The spectrum component is the container's own, not a child, so that the child list holds the
// EQs alone; findChild still answers it by name for the skins.
//
// GEQNameFormatter writes the selection's number as the EQ's name: "Main L", "Main R", "Aux 1"...
//
// Created by the component-model builder for the templates; owned by the mixer; main thread.
#pragma once

#include "componenttree/client/remotecomponent.h"
#include "framework/core/formatters/formatter.h"

namespace Vantorin::Quillon
{

class GEQComponent;
class SonalyxClientComponent;
class SonalyxSpectrumComponent;

class GEQContainer : public QX::RemoteComponent
{
    ZYK_DECLARE_CLASS(GEQContainer, QX::RemoteComponent)

    enum Tags : Zyk::int32
    {
        kTagSelected = 1000,
        kTagSelectedMini = 1001,
        kTagDisplayMode = 1002,
        kTagAveraging = 1003,
        kTagRangeLo = 1004,
        kTagRangeHi = 1005
    };
    // The mixer's "mastersection" parameter that chooses digital route 7's source.
    static constexpr Zyk::int32 kTagRoute7Source = 7;

    GEQContainer();
    // The copy gets a spectrum of its own and no client; the mixer's flag is bound again when
    // it is initialised.
    GEQContainer(const GEQContainer& other);
    ~GEQContainer() override;
    Object* clone() const override { return new GEQContainer(*this); }

    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    Zyk::tresult terminate() override;
    bool paramChanged(Zyk::IParameter* parameter) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    // "sonalyxClient" answers the client, the spectrum's name the spectrum; else the children.
    Zyk::ObjectNode* findChild(const Zyk::String& name) const override;
    // "isSonalyxAvailable": 1 with a client, else 0.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;

    // The EQ that "selected" names; null when that child is not a graphic EQ.
    GEQComponent* getSelectedGeq() const;

    SonalyxSpectrumComponent* getSonalyxSpectrum() const { return spectrum.get(); }
    SonalyxClientComponent* getSonalyxClient() const { return client; }

private:
    Zyk::SharedPtr<SonalyxSpectrumComponent> spectrum;
    SonalyxClientComponent* client = nullptr;    // not held: the panel clears it before it goes
    Zyk::SharedPtr<Zyk::IParameter> activeParam; // the global "spectrum_geq_active"

    void addOwnParameters();
    void applySelection();
    void applyAveraging();
    void applyLevelRange();
    QX::RemoteComponent* mixerChild(const char* name) const;
};

class GEQNameFormatter : public Zyk::Formatter
{
public:
    bool printString(Zyk::String& text, const Zyk::Variant& value) override;
};

} // namespace Vantorin::Quillon
