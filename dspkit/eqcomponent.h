// EQComponent: one EQ of a mixer channel (the four-band channel EQ, the high-pass filter) in the
// panel's mirrored tree. Its class data gives the band model: which parameters are each band's
// type, gain, Q, frequency and on/off, which filter type each type value stands for, and the
// range the views draw. It keeps the current band with four selected-band aliases that follow
// it, and tells attached views what to redraw.
//
// Owned by its tree; main thread only.
#pragma once

#include "dspkit/idisplaycomponent.h"
#include "dspkit/ieqeditor.h"

#include "componenttree/client/remotecomponent.h"

#include <vector>

namespace DSPKit
{

class EQComponent : public Vantorin::QX::RemoteComponent, public IEqEditor, public IDisplayComponent
{
    ZYK_DECLARE_CLASS(EQComponent, Vantorin::QX::RemoteComponent)

    static constexpr Zyk::uint32 kTagSelectedType = Zyk::FourCC("AlTy");
    static constexpr Zyk::uint32 kTagSelectedFreq = Zyk::FourCC("AlFq");
    static constexpr Zyk::uint32 kTagSelectedGain = Zyk::FourCC("AlGn");
    static constexpr Zyk::uint32 kTagSelectedQ = Zyk::FourCC("AlQf");
    static constexpr Zyk::uint32 kTagCurrentBand = Zyk::FourCC("CBnd");

    struct BandParams
    {
        Zyk::IParameter* type = nullptr;
        Zyk::IParameter* gain = nullptr;
        Zyk::IParameter* q = nullptr;
        Zyk::IParameter* freq = nullptr;
        Zyk::IParameter* active = nullptr;

        bool has(Zyk::IParameter* parameter) const;
    };

    explicit EQComponent(const Zyk::String& name = Zyk::String());
    // The band model, with every role found again among the copy's own parameters by name;
    // no view is attached to the copy.
    EQComponent(const EQComponent& other);
    Object* clone() const override { return new EQComponent(*this); }

    static void registerComponentClass();
    // "LowShelf" 8, "HighShelf" 9, "LowCut" 3, "Peaking" 6 without regard to case; else 8.
    static int32 typeFromName(const Zyk::String& name);

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(RemoteComponent)

    void setClassData(const Zyk::Attributes& classData) override;
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    // "CurveDisplay", "CurveMicroDisplay" and "CurveSelectDisplay": the curve view in its mode;
    // any other name gives no view.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;
    bool paramChanged(Zyk::IParameter* parameter) override;
    void paramEdit(Zyk::IParameter* parameter, bool begin) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // IEqEditor
    int32 getBandType(int32 band) override;
    float getBandFreq(int32 band) override;
    float getBandQ(int32 band) override;
    float getBandGain(int32 band) override;
    bool isBandActive(int32 band) override;
    int32 getCurrentBand() override { return currentBand; }
    int32 getSelectedBand() override;
    bool calcBandCurve(float* out, int32 band, int32 count) override;
    void setBandType(int32 band, int32 type) override;
    void setBandFreq(int32 band, float value) override;
    void setBandQ(int32 band, float value) override;
    void setBandGain(int32 band, float value) override;
    void setBandActive(int32 band, bool on) override;
    void editBand(int32 band, bool begin) override;
    void bandEdited(int32, bool) override {}
    void setCurrentBand(int32 band) override;
    int32 countBands() override { return int32(bands.size()); }
    const EqDisplayRange& getDisplayRange() override { return displayRange; }
    int32 keepsCurrentBand() override { return 0; }
    bool isBypassed() override;

    // IDisplayComponent
    void addDisplay() override { ++displayCount; }
    void removeDisplay() override { --displayCount; }

private:
    int32 defaultType = 8;
    float defaultQ = 0.7f;
    float defaultFreq = 20.0f;
    float defaultGain = 0.0f;
    std::vector<BandParams> bands;
    Zyk::IParameter* active = nullptr;
    std::vector<int32> biquads;
    EqDisplayRange displayRange;
    int32 currentBand = 0;
    int32 displayCount = 0;
    Zyk::IParameter* aliases[4] = {}; // selected type, freq, gain, q
    Zyk::IParameter* currentBandParam = nullptr;

    const BandParams* bandAt(int32 band) const;
    void signalMessage(const char* id);
};

} // namespace DSPKit
