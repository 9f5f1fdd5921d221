// The plain device: identity texts, flags and index, and the audio parameter lists that 'APar'
// hands to the host. It has no driver behind it: it is online, polls nothing and keeps no
// settings. The family hands it out for an index outside its list.
//
// Owner: its family (destroyed through the deleting destructor). Threads: the host's main
// thread; the family fills the identity right after construction.
#pragma once

#include "hwaccess/korviadevice/family/idevice.h"

#include <string>
#include <vector>

namespace Vantorin::QX
{

// The lists a device offers for its audio-settings controls.
struct AudioParameterList
{
    std::vector<uint32> bufferSizes;
    std::vector<uint32> sampleRates; // Hz
    std::vector<std::string> clockSources;
    std::vector<std::string> modes;
};

class Device : public IDevice
{
public:
    static constexpr std::size_t kTextBytes = 64; // up to 63 characters
    static constexpr uint32 kDefaultFlags = 1;

    // name is cut to 63 characters; null leaves it empty.
    explicit Device(const char* name = nullptr);

    void setName(const char* text);
    void setModelClassUID(const char* text);
    void setIdentifier(const char* text);
    void setIndex(uint32 value) { index = value; }
    const char* getName() const { return name; }
    AudioParameterList& getParameters() { return parameters; }

    // IPropertyHandler: 'ASet' set applies, 'APar' and 'ASet' get answer.
    void setProperty(PropertyRecord* record) override;
    void getProperty(PropertyRecord* record) override;
    // IDevice
    void release() override;
    void getInfo(DeviceInfo* info) override;
    bool isOnline() override { return true; }
    bool isIndexed() override { return true; }
    int32 reserved(uint32, uint32) override { return 0; }
    IEventHandler* getEventHandler() override { return nullptr; }
    void setServerId(uint32) override {}
    void poll() override {}
    void getSettings(AudioSettings*) override {}
    // Nothing to apply, so nothing failed.
    bool applySettings(const AudioSettings*) override { return true; }

private:
    char name[kTextBytes] = {};
    char modelClassUID[kTextBytes] = {};
    char identifier[kTextBytes] = {};
    uint32 flags = kDefaultFlags;
    uint32 index = 0;
    AudioParameterList parameters;
};

} // namespace Vantorin::QX
