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
//
// A value type, built and read on one thread.
#pragma once

#include "platform/asio/iasio.h"

#include <string>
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

    // Applies a settings file's text; the lines it could not read go to errors.
    void applySettings(const std::string& text, std::vector<std::string>* errors);
    // Reads and applies the file; false when it cannot be read.
    bool applySettingsFile(const std::string& path, std::vector<std::string>* errors);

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

private:
    AsioDriverEntry* findEntry(const std::string& name);

    std::vector<AsioDriverEntry> entries;
};

} // namespace Zyk::Asio
