// AudioPropertyComponent: the audio settings of the focused FireWire device (buffer size,
// sample rate, clock source, safe mode) as four list parameters that the launcher's view
// "LaunchPanel.AudioProperties" shows. The lists come from the device's 'APar' record, the
// selections and enable states from its 'ASet' record; a change made in a list writes 'ASet'
// back to the device, whose family then reports the new state.
//
// A buffer size or sample rate the device runs at but does not list (or a rate it reports as
// -1, unknown) shows as one extra last entry, "<value> (device)" or "unknown (device)", selected.
// Its value is exactly what the device reported, so a change of another setting writes that
// back and changes no rate or size the user did not choose. The entry goes when the device
// reports a listed value again. A clock source or safe mode past the device's names shows the
// same way ("unknown (device)"), and another change writes back the device's own index.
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
    // The title of a device's own value that its list does not hold follows the value.
    static constexpr const char* kDeviceValueSuffix = " (device)";
    static constexpr const char* kUnknownValueTitle = "unknown";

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

    // How many entries of the buffer-size and sample-rate lists the device listed; an entry
    // past them is the device's own unlisted value.
    Zyk::int32 listedBlockSizes = 0;
    Zyk::int32 listedSampleRates = 0;
    // The same for the clock-source and safe-mode names, and the device's index that an extra
    // entry stands for (-1: none).
    Zyk::int32 listedClockSources = 0;
    Zyk::int32 listedModes = 0;
    Zyk::int64 unlistedClockSource = -1;
    Zyk::int64 unlistedMode = -1;

    void reloadLists();
    void selectCurrent(Zyk::uint32& flags);
    // Selects the device's value among the first listed entries, or in an extra last entry
    // made for it; an extra entry of another value goes.
    void selectDeviceValue(Zyk::int32 tag, Zyk::uint32 value, Zyk::int32 listed);
    // Selects the device's index among the listed names, or an extra last entry standing for it.
    void selectDeviceIndex(Zyk::int32 tag, Zyk::uint32 index, Zyk::int32 listed, Zyk::int64& unlisted);
    // The index 'ASet' carries for a name list: the selection, or the device's own where the
    // extra entry is selected.
    Zyk::uint32 deviceIndexOf(Zyk::int32 tag, Zyk::int32 listed, Zyk::int64 unlisted);
};

} // namespace Vantorin::QX
