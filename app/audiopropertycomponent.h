// AudioPropertyComponent: the audio settings of the focused FireWire device (buffer size,
// sample rate, clock source, safe mode) as four list parameters that the launcher's view
// "LaunchPanel.AudioProperties" shows. The lists come from the device's 'APar' record, the
// selections and enable states from its 'ASet' record; a change made in a list writes 'ASet'
// back to the device, whose family then reports the new state.
//
// A child of the bus device manager ("AudioProperties"), which chooses the focus device and
// asks for refreshes; it does not own the device. Main thread only.
#pragma once

#include "framework/components/component.h"

namespace Vantorin::QX
{

class BusDevice;

class AudioPropertyComponent : public Zyk::Component
{
    ZYK_DECLARE_CLASS(AudioPropertyComponent, Zyk::Component)

    static constexpr const char* kName = "AudioProperties";
    // Answered by getProperty, and by findParameter for the views that switch on it.
    static constexpr const char* kHasFocusDevice = "hasFocusDevice";
    static constexpr const char* kPropertyChanged = "propertyChanged";
    static constexpr const char* kSampleRateFormatter = "Media.SampleRate";

    enum Tags : Zyk::int32
    {
        kBlockSize = 100,
        kSampleRate = 101,
        kClockSource = 102,
        kSafeMode = 103
    };

    AudioPropertyComponent();
    // Shares the focus device.
    AudioPropertyComponent(const AudioPropertyComponent& other);
    Object* clone() const override { return new AudioPropertyComponent(*this); }

    // Set by the bus device manager right before update.
    void setFocusDevice(BusDevice* device) { focusDevice = device; }
    BusDevice* getFocusDevice() const { return focusDevice; }

    // reload: the lists are emptied and, with a focus device, filled again from 'APar'.
    // Then the selections and enable states follow the device's 'ASet' (all four disabled
    // without a device) and the observers hear "propertyChanged".
    void update(bool reload);
    // Writes the selected values to the focus device as 'ASet'; nothing without one.
    void apply();

    bool paramChanged(Zyk::IParameter* parameter) override;
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    Zyk::IParameter* findParameter(const Zyk::CString& name) override;

private:
    BusDevice* focusDevice = nullptr; // not owned: an entry of the bus device manager
    // "hasFocusDevice" for a view's Variant, kept apart from the four tagged lists.
    Zyk::SharedPtr<Zyk::IParameter> focusState;

    void reloadLists();
    void selectCurrent(Zyk::uint32& flags);
};

} // namespace Vantorin::QX
