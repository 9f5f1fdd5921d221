/*
 * Keeps four list parameters in step with the audio settings of the focused device. update reads
 * the device: reloadLists fills the lists and notes how many entries came from the device, then
 * selectCurrent selects what the settings record reports. A reported value or index outside the
 * list gets one extra entry after the listed ones. In the other direction paramChanged calls
 * apply, which gathers the four selections into one record for the device. The noted counts link
 * both directions, as they tell listed entries from the extra one.
 */
#include "app/devices/audiopropertycomponent.h"

#include "app/devices/busdevicemanager.h"
#include "framework/components/intparam.h"
#include "framework/core/formatters/formatter.h"
#include "framework/core/messaging/message.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyktext/variant.h"

#include <cstring>
#include <string>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(AudioPropertyComponent, Component)

namespace
{

// The order must match the enabled array in update, which is paired with these tags by position.
constexpr int32 kTags[] = {AudioPropertyComponent::kBlockSize, AudioPropertyComponent::kSampleRate,
                           AudioPropertyComponent::kClockSource, AudioPropertyComponent::kSafeMode};

// A record's count as the number of entries to read: never below 0 nor past the slots.
int32 entriesOf(int32 count)
{
    // The count comes from the device and bounds reads of fixed arrays, so it is clamped before
    // use.
    if (count < 0)
        return 0;
    return count > int32(kAudioParameterSlots) ? int32(kAudioParameterSlots) : count;
}

// A name slot up to its terminator, or its whole width when the device left none.
String nameOf(const char (&slot)[kAudioParameterNameBytes])
{
    // strnlen stops at the slot's width, and the copy adds the terminator that fromUTF8 needs when
    // the name fills its slot.
    const std::string text(slot, strnlen(slot, kAudioParameterNameBytes));
    return String::fromUTF8(text.c_str());
}

void appendValues(IListParam& list, const uint32* values, int32 count)
{
    for (int32 i = 0; i < entriesOf(count); ++i)
        list.appendValue(Variant(int64(values[i])), -1);
}

void appendNames(IListParam& list, const char (*names)[kAudioParameterNameBytes], int32 count)
{
    for (int32 i = 0; i < entriesOf(count); ++i)
        list.appendString(nameOf(names[i]), -1);
}

// A selected entry as the integer 'ASet' carries: a float is cut, anything else is 0.
uint32 integerOf(const Variant& value)
{
    // The cast keeps the low 32 bits, so an entry holding 4294967295, the unknown value, goes back
    // to the device as 0xFFFFFFFF.
    if (value.getType() == VariantData::kInt)
        return uint32(value.asInt64());
    if (value.getType() == VariantData::kFloat)
        return uint32(int64(value.asDouble()));
    return 0;
}

uint32 selectedValueOf(IParameter* parameter)
{
    UnknownPtr<IListParam> list{parameter};
    if (!list)
        return 0;
    Variant value;
    list->getSelectedValue(value);
    return integerOf(value);
}

uint32 indexOf(IParameter* parameter)
{
    if (!parameter)
        return 0;
    Variant value;
    parameter->getValue(value);
    return uint32(value.asInt64());
}

// What 'ASet' carries when the device cannot tell (a sample rate off its list, no bus).
constexpr uint32 kUnknownValue = 0xFFFFFFFFu;

int32 countEntries(const IParameter& parameter)
{
    Variant maximum;
    parameter.getMax(maximum);
    // The parameter's maximum is its last index: a maximum of 2 means three entries.
    return maximum.asInt() + 1;
}

// "<value> (device)" with the value as the list shows its entries, or "unknown (device)".
String deviceValueTitle(const IParameter& parameter, uint32 value)
{
    String title;
    if (value == kUnknownValue)
        title = String(AudioPropertyComponent::kUnknownValueTitle);
    else if (IFormatter* formatter = parameter.getFormatter();
             !formatter || !formatter->printString(title, Variant(int64(value))))
        title = String(std::to_string(value).c_str());
    title.append(AudioPropertyComponent::kDeviceValueSuffix);
    return title;
}

} // namespace

AudioPropertyComponent::AudioPropertyComponent()
    : Component(String(kName)), focusState(makeShared<IntParam>(0, 1, CString(kHasFocusDevice)))
{
    // The tags given here are how the other methods find the lists again; the names serve lookups
    // from outside.
    ParamContainer& params = getParams();
    params.addList("blockSize", kBlockSize);
    IParameter* sampleRate = params.addList("sampleRate", kSampleRate);
    params.addList("clockSource", kClockSource);
    params.addList("safeMode", kSafeMode);
    auto formatter =
        SharedPtr<IFormatter>::adopt(FormatterRegistrar::createFormatter(CString(kSampleRateFormatter)));
    // Without a registered formatter the list stays usable and is merely left without one.
    if (sampleRate && formatter)
        sampleRate->setFormatter(formatter.get());
    // Nothing to edit before a device is focused.
    for (int32 tag : kTags)
        if (IParameter* parameter = getParameterByTag(tag))
            parameter->enable(false);
}

AudioPropertyComponent::AudioPropertyComponent(const AudioPropertyComponent& other)
    : Component(other), focusDevice(other.focusDevice),
      focusState(makeShared<IntParam>(0, 1, CString(kHasFocusDevice)))
{
    // The copy has its own focus parameter, so it must be set from the copied device pointer;
    // otherwise it would read 0 until the next update.
    focusState->setValue(Variant(focusDevice ? 1 : 0), false);
}

void AudioPropertyComponent::update(bool reload)
{
    if (reload)
    {
        // The lists are emptied even without a device, so entries of the previous one do not
        // linger.
        for (int32 tag : kTags)
            if (UnknownPtr<IListParam> list{getParameterByTag(tag)})
                list->removeAll();
        listedBlockSizes = 0;
        listedSampleRates = 0;
        if (focusDevice)
            reloadLists();
    }
    // The lists are filled before this point because selecting compares the reported values with
    // the noted entry counts. Without a device the flags stay 0, and the focused test alone
    // disables the lists.
    uint32 flags = 0;
    if (focusDevice)
        selectCurrent(flags);
    const bool focused = focusDevice != nullptr;
    // The device can lock the buffer size and the sample rate through its flags; clock source and
    // safe mode depend on the focus alone.
    const bool enabled[] = {focused && !(flags & AudioSettings::kBufferSizeFixed),
                            focused && !(flags & AudioSettings::kSampleRateFixed), focused, focused};
    for (int32 i = 0; i < 4; ++i)
        if (IParameter* parameter = getParameterByTag(kTags[i]))
            parameter->enable(enabled[i]);
    focusState->setValue(Variant(focused ? 1 : 0), false);
    // Sent last, so that observers who look at the parameters find the new selections and enable
    // states.
    Message changed(kPropertyChanged);
    signal(changed);
}

void AudioPropertyComponent::reloadLists()
{
    // The record starts zeroed: if the device fills nothing in, the counts are 0 and the lists
    // stay empty. The caller makes sure that a focus device is set.
    AudioParameters lists{};
    lists.header = {kAudioParametersCode, uint32(sizeof(AudioParameters))};
    focusDevice->getDevice()->getProperty(&lists.header);
    if (UnknownPtr<IListParam> list{getParameterByTag(kBlockSize)})
    {
        appendValues(*list.get(), lists.bufferSizes, lists.bufferSizeCount);
        // The clamped count is noted, not the device's own, so it equals the number of entries
        // appended.
        listedBlockSizes = entriesOf(lists.bufferSizeCount);
    }
    if (UnknownPtr<IListParam> list{getParameterByTag(kSampleRate)})
    {
        appendValues(*list.get(), lists.sampleRates, lists.sampleRateCount);
        listedSampleRates = entriesOf(lists.sampleRateCount);
    }
    if (UnknownPtr<IListParam> list{getParameterByTag(kClockSource)})
    {
        appendNames(*list.get(), lists.clockSources, lists.clockSourceCount);
        listedClockSources = entriesOf(lists.clockSourceCount);
    }
    if (UnknownPtr<IListParam> list{getParameterByTag(kSafeMode)})
    {
        appendNames(*list.get(), lists.modes, lists.modeCount);
        listedModes = entriesOf(lists.modeCount);
    }
}

void AudioPropertyComponent::selectCurrent(uint32& flags)
{
    // Starts zeroed, so a setting that the device leaves out is taken as 0.
    AudioSettings settings{};
    settings.header = {kAudioSettingsCode, uint32(sizeof(AudioSettings))};
    focusDevice->getDevice()->getProperty(&settings.header);
    // Buffer size and sample rate are reported as values and looked up in their lists; clock
    // source and mode are reported as positions in theirs.
    selectDeviceValue(kBlockSize, settings.bufferSize, listedBlockSizes);
    selectDeviceValue(kSampleRate, settings.sampleRate, listedSampleRates);
    selectDeviceIndex(kClockSource, settings.clockSource, listedClockSources, unlistedClockSource);
    selectDeviceIndex(kSafeMode, settings.mode, listedModes, unlistedMode);
    flags = settings.flags;
}

// Selects the entry at the device's index, or adds a placeholder for an index past the list. With
// 3 listed entries and index 5, the placeholder becomes entry 3, unlisted keeps 5 and entry 3 is
// selected; deviceIndexOf later turns that 3 back into 5.
void AudioPropertyComponent::selectDeviceIndex(int32 tag, uint32 index, int32 listed, int64& unlisted)
{
    IParameter* parameter = getParameterByTag(tag);
    UnknownPtr<IListParam> list{parameter};
    if (!list)
        return;
    // Removing entries bounds the selection without telling this component: nothing is written.
    for (int32 extra = countEntries(*parameter) - 1; extra >= listed; --extra)
        list->removeAt(extra);
    unlisted = -1;
    int32 selected = int32(index);
    // The unsigned comparison also catches 0xFFFFFFFF, which as a signed number would be -1 and
    // pass for an index below the count.
    if (index >= uint32(listed))
    {
        String title(kUnknownValueTitle);
        title.append(kDeviceValueSuffix);
        list->appendString(title, -1);
        unlisted = int64(index);
        selected = listed;
    }
    parameter->setValue(Variant(int64(selected)), false);
}

uint32 AudioPropertyComponent::deviceIndexOf(int32 tag, int32 listed, int64 unlisted)
{
    const uint32 selected = indexOf(getParameterByTag(tag));
    // An entry below the listed count is its own device index. The placeholder stands for the
    // remembered one, so changing another setting does not alter a source or mode that the list
    // cannot show.
    return unlisted >= 0 && selected >= uint32(listed) ? uint32(unlisted) : selected;
}

// Selects the entry that holds the value, adding one when the device reports a value outside its
// list. With 4 listed entries an unlisted value becomes entry 4. If it is reported again, that
// entry is found and kept; a different unlisted value replaces it, and a listed value removes it.
void AudioPropertyComponent::selectDeviceValue(int32 tag, uint32 value, int32 listed)
{
    IParameter* parameter = getParameterByTag(tag);
    UnknownPtr<IListParam> list{parameter};
    if (!list)
        return;
    const Variant reported{int64(value)};
    // Looked up before the removal, which is valid because entries are removed from the end and
    // those below the listed count keep their index.
    int32 index = list->indexOf(reported);
    const bool keepExtra = index >= listed;
    // Removing entries bounds the selection without telling this component: nothing is written.
    for (int32 extra = countEntries(*parameter) - 1; extra >= listed && !keepExtra; --extra)
        list->removeAt(extra);
    if (index < 0)
    {
        list->appendValue(reported, deviceValueTitle(*parameter, value), -1);
        // The list has been trimmed to its listed entries, so the appended one sits at exactly
        // this index.
        index = listed;
    }
    parameter->setValue(Variant(int64(index)), false);
}

void AudioPropertyComponent::apply()
{
    if (!focusDevice)
        return;
    AudioSettings settings{};
    settings.header = {kAudioSettingsCode, uint32(sizeof(AudioSettings))};
    // The record carries the four settings together, whichever of them changed. The untouched ones
    // repeat their current selection, and the flags stay 0.
    settings.bufferSize = selectedValueOf(getParameterByTag(kBlockSize));
    settings.sampleRate = selectedValueOf(getParameterByTag(kSampleRate));
    settings.clockSource = deviceIndexOf(kClockSource, listedClockSources, unlistedClockSource);
    settings.mode = deviceIndexOf(kSafeMode, listedModes, unlistedMode);
    // The family answers with a settings report (code 2), which brings the selections back in
    // step with what the device took.
    focusDevice->getDevice()->setProperty(&settings.header);
}

bool AudioPropertyComponent::paramChanged(IParameter* parameter)
{
    // A null parameter gets tag 0, which lies outside the range. The range test relies on the four
    // tags being consecutive, 100 to 103.
    const int32 tag = parameter ? parameter->getTag() : 0;
    if (tag >= kBlockSize && tag <= kSafeMode)
        apply();
    return true;
}

bool AudioPropertyComponent::getProperty(Variant& value, const CString& name)
{
    if (name == kHasFocusDevice)
    {
        // Read from the pointer itself, so it is current right after setFocusDevice, while the
        // parameter from findParameter follows at the next update.
        value = Variant(focusDevice ? 1 : 0);
        return true;
    }
    return Component::getProperty(value, name);
}

IParameter* AudioPropertyComponent::findParameter(const CString& name)
{
    // This parameter is not among the tagged lists, so the base class lookup is bypassed for its
    // name.
    if (name == kHasFocusDevice)
        return focusState.get();
    return Component::findParameter(name);
}

} // namespace Vantorin::QX
