// AsioDriverList: the installed drivers, as the driver manager reads them. Each entry has a name
// and named values, a value being a text or a number, like a registry key's: "CLSID" (the
// driver's class UID as braced text), "Description" (its display name) and "Driver", the kind of
// driver, which picks one of the factories compiled into this library; further values configure
// that driver. The list starts with the compiled-in entries; a user settings file may add
// entries, change the values of an entry or disable it ("Enabled" = 0), but no value names a
// library or any code to load: a kind that is not compiled in makes no driver.
//
// Which driver the program uses: the entry "[Choice]" with AudioDriver = "<entry name>" chooses
// one; an entry that only sets a driver's values chooses nothing. Without a choice it is JACK's
// driver when a JACK server answers, else none (the loopback driver serves only when chosen).
//
// Settings file, one item a line ('#' starts a comment):
//     [entry name]
//     Name = "text"      a text value
//     Name = 123         a number value
// A line that is none of these is reported in the errors (with its line number) and skipped.
// So is every value outside its bounds (a count, size, latency or rate no driver could run
// with, a text that is not UTF-8 or too long, an entry name too long): the driver keeps its
// default in its place. A SampleRate must be one of the entry's SampleRates, or without that
// list lie in 8000-768000; SampleRates items outside 8000-768000 are dropped from the list.
//
// A value type, built and read on one thread.
#pragma once

#include "platform/asio/iasio.h"

#include <string>
#include <utility>
#include <vector>

namespace Zyk::Asio
{

struct AsioDriverValue
{
    enum class Type
    {
        kText,
        kNumber,
    };
    std::string name;
    Type type = Type::kText;
    std::string text;
    int64 number = 0;
    int32 line = 0; // the settings file's line that set it; 0 for a compiled-in value
};

struct AsioDriverEntry
{
    std::string name;
    std::vector<AsioDriverValue> values;

    const AsioDriverValue* findValue(const std::string& valueName) const;
    // True and the text only when the value exists and is a text.
    bool getText(const std::string& valueName, std::string& text) const;
    // True and the number only when the value exists and is a number.
    bool getNumber(const std::string& valueName, int64& number) const;
    void setValue(AsioDriverValue value);
};

class AsioDriverList
{
public:
    // The compiled-in entries that need nothing outside this process (the loopback driver).
    static AsioDriverList builtIn();
    // Those, and the drivers whose server answers now: JACK's when a JACK server runs (none is
    // started for asking).
    static AsioDriverList detected();
    // The entry of the user's choice among the detected ones, the settings file applied (when
    // it exists); empty when nothing is chosen and no JACK server answers.
    static AsioDriverList system();
    // The user's settings file: $XDG_CONFIG_HOME (or ~/.config) /Vantorin/asiodrivers.conf.
    static std::string settingsPath();

    // Applies a settings file's text; the lines it could not read and the values it refused go
    // to errors, each as "<source>:<line>: <what>" ("line <line>: <what>" without a source).
    void applySettings(const std::string& text, std::vector<std::string>* errors,
                       const std::string& source = {});
    // Reads and applies the file, named by its path in the errors; false when it cannot be read.
    bool applySettingsFile(const std::string& path, std::vector<std::string>* errors);
    // Writes each error to standard error and to the application's log, the first time this
    // process meets that text only. Any thread.
    static void reportOnce(const std::vector<std::string>& errors);

    void addEntry(AsioDriverEntry entry);
    // A list of the chosen entry alone: the one "[Choice]" names, else JACK's when listed; empty
    // when the choice names no enabled entry, or without a choice and JACK.
    AsioDriverList chosen() const;
    // The enabled entries in list order.
    std::vector<const AsioDriverEntry*> getEntries() const;

    // A new driver (count 1, for the caller) of the entry's kind, configured by its values;
    // null when the kind is not compiled in.
    static IASIO* createDriver(const AsioDriverEntry& entry);

    // The entry that holds the choice, and its value naming the chosen entry.
    static constexpr const char* kChoiceEntry = "Choice";
    static constexpr const char* kChoiceValue = "AudioDriver";

    // Bounds of what a settings file may set.
    static constexpr int64 kMinSampleRate = 8000;
    static constexpr int64 kMaxSampleRate = 768000;
    static constexpr int32 kMaxChannels = 64;
    static constexpr int64 kMaxLatencyFrames = 1 << 20;
    static constexpr size_t kMaxEntryNameBytes = 255;
    static constexpr size_t kMaxTextBytes = 1024;
    // A JACK client's or server's name (libjack's own limit, less the terminator).
    static constexpr size_t kMaxJackNameBytes = 63;

private:
    AsioDriverEntry* findEntry(const std::string& name);
    // Whether a value from a settings file keeps its bounds (the items of SampleRates that do
    // are kept); each value or item refused goes to refused as (line, what).
    static bool checkValue(AsioDriverValue& value, std::vector<std::pair<int32, std::string>>& refused);
    // The same for SampleRate, which the entry's SampleRates bound when it has them.
    static bool checkSampleRate(const AsioDriverEntry& entry, const AsioDriverValue& value,
                                std::vector<std::pair<int32, std::string>>& refused);

    std::vector<AsioDriverEntry> entries;
};

} // namespace Zyk::Asio
