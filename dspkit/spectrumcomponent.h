// SpectrumComponent: the component behind every spectrum view. Five list parameters hold the
// user's choices and make the SpectrumConfig; finished power spectra arrive through
// receiveSpectrum and go to every SpectrumOutput that a view registered. The embedded analyser
// is never run here: it holds the sample rate, FFT size and time step that give the views their
// hop multiple.
//
// Owned by its tree or by the measurement client; main thread only.
#pragma once

#include "dspkit/spectrumanalyzer.h"
#include "dspkit/spectrumconfig.h"

#include "framework/components/component.h"

#include <vector>

namespace DSPKit
{

class SpectrumOutput;

class SpectrumComponent : public Zyk::Component, public SpectrumReceiver
{
    ZYK_DECLARE_CLASS(SpectrumComponent, Zyk::Component)

    static constexpr Zyk::uint32 kTagMode = Zyk::FourCC("Mode");
    static constexpr Zyk::uint32 kTagSize = Zyk::FourCC("Size");
    static constexpr Zyk::uint32 kTagSpeed = Zyk::FourCC("Spd ");
    static constexpr Zyk::uint32 kTagHold = Zyk::FourCC("Hold");
    static constexpr Zyk::uint32 kTagAverage = Zyk::FourCC("Avg ");

    explicit SpectrumComponent(const Zyk::String& name = Zyk::String());
    // The parameters and the configuration; outputs stay with their views on the original.
    SpectrumComponent(const SpectrumComponent& other);
    ~SpectrumComponent() override;
    Object* clone() const override { return new SpectrumComponent(*this); }

    // Applies a configuration that differs from the current one, then signals "modeChanged".
    void setConfig(const SpectrumConfig& config);
    const SpectrumConfig& getConfig() const { return config; }
    // A rate that is not positive and finite is refused.
    void setSampleRate(float rate);
    float getSampleRate() const { return analyzer.sampleRate(); }
    const SpectrumAnalyzer& getAnalyzer() const { return analyzer; }

    void addOutput(SpectrumOutput* output);
    void removeOutput(SpectrumOutput* output);
    int32 countOutputs() const { return int32(outputs.size()); }
    void reset();
    void resetPosition();
    bool hasNewFrame(Zyk::int64& lastSeen) const;
    // Rows of history a secondary view keeps; the primary view sets it to its extent in time.
    int32 getHistoryRows() const { return historyRows; }
    void setHistoryRows(int32 rows) { historyRows = rows < 1 ? 1 : rows; }
    Zyk::int64 getFrameCounter() const { return frameCounter; }
    bool isActive() const { return active; }

    // SpectrumReceiver
    void receiveSpectrum(const float* values, int32 count) override;

    // The mode, hold, averaging and speed indices as "mode", "peakHold", "averaging" and "speed";
    // loading sets them with notification (a missing "speed" leaves the speed as it is, another
    // missing key reads 0), so the configuration follows. The FFT size is not stored.
    bool save(const Zyk::Storage& storage) const override;
    bool load(const Zyk::Storage& storage) override;

    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    // "spectrumDisplay", "spectrumTransparentDisplay", "microSpectrumDisplay",
    // "spectrumSecondaryDisplay" and "spectrumBackground" (spectrum views with their options),
    // "spectrumColorDisplay" (the colour legend); any other name gives no view.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;
    bool paramChanged(Zyk::IParameter* parameter) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

private:
    bool active = true;
    int32 historyRows = 1;
    SpectrumAnalyzer analyzer;
    SpectrumConfig config;
    std::vector<SpectrumOutput*> outputs; // registered by the views, not owned
    Zyk::int64 frameCounter = -1;
    Zyk::IParameter* speedParam = nullptr;

    void signalMessage(const char* id);
};

} // namespace DSPKit
