/*
 * Builds the list of ASIO drivers a process can open and creates a driver from its entry. The list
 * starts with the compiled-in loopback driver, plus the JACK driver while its server runs; a
 * settings file of bracketed sections then adds entries or overrides their values. Values are
 * checked as they are read, and refused ones become error texts with line numbers. For the system
 * list these are reported once per distinct text, and the list is cut down to the driver chosen by
 * name. createDriver finally matches an entry's Driver text to a factory that turns the values
 * into a config.
 */
#include "platform/asio/asiodriverlist.h"

#include "platform/asio/jackdriver.h"
#include "platform/asio/loopbackdriver.h"

#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>

namespace Zyk::Asio
{

namespace
{

// Leaves the type at its default, which has to be kText for getText to find these values.
AsioDriverValue textValue(const char* name, const char* text)
{
    AsioDriverValue value;
    value.name = name;
    value.text = text;
    return value;
}

// The casts matter: isspace is undefined for negative values, which bytes of 0x80 and up can be as
// plain char. A text of blanks only gives an empty string, since `first` runs up to `last`.
std::string trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        first++;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        last--;
    return text.substr(first, last - first);
}

// The whole text has to be one decimal number, so "12ms" fails, as does a number too large for the
// type. `number` may be written even then (12 in this case), so it counts only when the answer is
// true.
bool parseNumber(const std::string& text, int64& number)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    number = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0' && errno != ERANGE;
}

// "44100, 48000": the whole numbers of a comma-separated list, each checked when it is set.
std::vector<double> parseRates(const std::string& text)
{
    std::vector<double> rates;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ','))
    {
        int64 rate = 0;
        // Items that are no number or out of bounds are left out silently; if none remains, the
        // result is empty.
        if (parseNumber(trimmed(item), rate) && rate >= AsioDriverList::kMinSampleRate &&
            rate <= AsioDriverList::kMaxSampleRate)
            rates.push_back(double(rate));
    }
    return rates;
}

// Reads one character at a time: the lead byte gives the length and the top bits, and each
// following byte adds six bits. C3 A9, for instance, gives 3, then 3 * 64 + 0x29 = 0xE9. The
// finished code is then checked. An empty text is valid.
bool isUtf8(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;)
    {
        const unsigned char lead = bytes[i];
        size_t length = 0;
        uint32 code = 0;
        if (lead < 0x80)
        {
            i++;
            continue;
        }
        // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only start overlong forms,
        // and 0xF5 and up lie past the last code point, so none of them may lead.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, code = lead & 0x1Fu;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, code = lead & 0x0Fu;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, code = lead & 0x07u;
        else
            return false;
        // A character cut off by the end of the text is refused here, before the loop would read
        // beyond it.
        if (size - i < length)
            return false;
        for (size_t k = 1; k < length; k++)
        {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3Fu);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        const uint32 lowest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        // E0 80 80, for instance, decodes to 0, below the 0x800 that three bytes start at, and ED
        // A0 80 decodes to the surrogate 0xD800.
        if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

// A text as an error message shows it: quoted, cut short, bytes that are no printable ASCII as
// escapes (the text may be what was wrong).
std::string shown(const std::string& text)
{
    constexpr size_t kShownBytes = 40;
    std::string result = "\"";
    // The limit counts bytes of the text, not of the result: 40 unprintable bytes become 160
    // characters of escapes.
    for (size_t i = 0; i < text.size() && i < kShownBytes; i++)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // Quotes and backslashes are escaped too, so that a quote inside the text cannot look like
        // its end, nor a backslash like an escape.
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\')
            result += char(byte);
        else
        {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\x%02X", unsigned(byte));
            result += escape;
        }
    }
    return result + (text.size() > kShownBytes ? "...\"" : "\"");
}

// The bounds of the numbers a settings file may set.
struct NumberBound
{
    const char* name;
    int64 low;
    int64 high;
};

// Names are matched exactly, and a name listed here takes only a number: checkValue refuses a text
// under it. Both bounds are themselves allowed.
constexpr NumberBound kNumberBounds[] = {
    {"Inputs", 0, AsioDriverList::kMaxChannels},
    {"Outputs", 0, AsioDriverList::kMaxChannels},
    {"BufferSize", 16, 8192},
    {"InputLatency", 0, AsioDriverList::kMaxLatencyFrames},
    {"OutputLatency", 0, AsioDriverList::kMaxLatencyFrames},
    {"OutputReady", 0, 1},
    {"InputMonitor", 0, 1},
    {"ManualClock", 0, 1},
    {"Enabled", 0, 1},
    // A type the driver cannot make buffers of fails the device's start, which names the file.
    {"SampleType", 0, 63},
};

// The texts with a bound of their own.
struct TextBound
{
    const char* name;
    size_t longest;
};

constexpr TextBound kTextBounds[] = {{"ClientName", AsioDriverList::kMaxJackNameBytes},
                                     {"ServerName", AsioDriverList::kMaxJackNameBytes}};

// "Input<n>Output" and "Input<n>Delay": n, and which of the two; false for any other name.
bool parseInputRoute(const std::string& name, int64& input, bool& isDelay)
{
    constexpr std::string_view kPrefix = "Input";
    if (name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    size_t digits = kPrefix.size();
    while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits])))
        digits++;
    const std::string suffix = name.substr(digits);
    // "Inputs" and "InputLatency" share the prefix but have no digit after it, so they are no
    // routes. "Input12Delay" gives 12 and a delay.
    if (digits == kPrefix.size() || (suffix != "Output" && suffix != "Delay"))
        return false;
    isDelay = suffix == "Delay";
    // Too many digits to be a number is no input either.
    if (!parseNumber(name.substr(kPrefix.size(), digits - kPrefix.size()), input))
        input = -1;
    return true;
}

std::string range(int64 low, int64 high)
{
    return "(" + std::to_string(low) + "-" + std::to_string(high) + ")";
}

// A value that the entry lacks, or has with the other type, leaves the config's own default in
// place. The new driver goes to the caller as a raw pointer; nothing here keeps or deletes it.
IASIO* createLoopback(const AsioDriverEntry& entry)
{
    LoopbackConfig config;
    int64 number = 0;
    // Clamping before the cast keeps the number within int32 even for an entry whose values did
    // not pass through checkValue.
    if (entry.getNumber("Inputs", number))
        config.inputs = int32(std::clamp<int64>(number, 0, 64));
    if (entry.getNumber("Outputs", number))
        config.outputs = int32(std::clamp<int64>(number, 0, 64));
    // Every value was checked against its bounds when the settings were read.
    if (entry.getNumber("SampleType", number))
        config.sampleType = ASIOSampleType(number);
    if (entry.getNumber("BufferSize", number))
        config.bufferSize = int32(std::clamp<int64>(number, 16, 8192));
    std::string rates;
    if (entry.getText("SampleRates", rates))
        config.rates = parseRates(rates);
    if (entry.getNumber("SampleRate", number))
        config.rate = double(number);
    if (entry.getNumber("InputLatency", number))
        config.inputLatency = int32(std::clamp<int64>(number, 0, 1 << 20));
    if (entry.getNumber("OutputLatency", number))
        config.outputLatency = int32(std::clamp<int64>(number, 0, 1 << 20));
    if (entry.getNumber("OutputReady", number))
        config.outputReady = number != 0;
    if (entry.getNumber("InputMonitor", number))
        config.inputMonitor = number != 0;
    if (entry.getNumber("ManualClock", number))
        config.manualClock = number != 0;
    // "Input<n>Output = <output>" plays that output back on input n, "Input<n>Delay" samples
    // later than the one block every loop takes.
    config.inputSources.resize(size_t(config.inputs));
    for (int32 input = 0; input < config.inputs; input++)
    {
        const std::string name = "Input" + std::to_string(input);
        // checkValue knows only the general channel limit; here the output must exist on this
        // driver. With 2 outputs, "Input0Output = 2" leaves input 0 at its default source, and its
        // Delay is not read.
        if (!entry.getNumber(name + "Output", number) || number < 0 || number >= config.outputs)
            continue;
        LoopbackConfig::Input& source = config.inputSources[size_t(input)];
        source.source = LoopbackConfig::Source::kOutput;
        source.output = int32(number);
        if (entry.getNumber(name + "Delay", number))
            source.delay = int32(std::clamp<int64>(number, 0, 1 << 20));
    }
    return new LoopbackDriver(std::move(config));
}

IASIO* createJack(const AsioDriverEntry& entry)
{
    JackConfig config;
    int64 number = 0;
    if (entry.getNumber("Inputs", number))
        config.inputs = int32(std::clamp<int64>(number, 0, 64));
    if (entry.getNumber("Outputs", number))
        config.outputs = int32(std::clamp<int64>(number, 0, 64));
    // The results can be ignored: a missing name leaves the config's default text as it was.
    entry.getText("ClientName", config.clientName);
    entry.getText("ServerName", config.serverName);
    return new JackDriver(std::move(config));
}

// The kinds of driver compiled into this library.
struct DriverKind
{
    const char* kind;
    IASIO* (*create)(const AsioDriverEntry& entry);
};

// Matched against the entry's Driver value, not its name, so several entries can use one kind with
// different settings. A new kind needs a row here to be created.
constexpr DriverKind kDriverKinds[] = {{"loopback", createLoopback}, {"jack", createJack}};

} // namespace

// The pointer leads into `values`, so it holds only until the entry's values are next changed.
const AsioDriverValue* AsioDriverEntry::findValue(const std::string& valueName) const
{
    for (const AsioDriverValue& value : values)
        if (value.name == valueName)
            return &value;
    return nullptr;
}

// Answers false for a missing value and for a number, leaving `text` untouched. Callers use this
// by putting their default in `text` first.
bool AsioDriverEntry::getText(const std::string& valueName, std::string& text) const
{
    const AsioDriverValue* value = findValue(valueName);
    if (!value || value->type != AsioDriverValue::Type::kText)
        return false;
    text = value->text;
    return true;
}

// Leaves `number` untouched on false. A quoted "64" is a text and is not converted here.
bool AsioDriverEntry::getNumber(const std::string& valueName, int64& number) const
{
    const AsioDriverValue* value = findValue(valueName);
    if (!value || value->type != AsioDriverValue::Type::kNumber)
        return false;
    number = value->number;
    return true;
}

// Replaces the whole value, type and line included, at its old position, so a name set through
// here does not appear twice.
void AsioDriverEntry::setValue(AsioDriverValue value)
{
    for (AsioDriverValue& existing : values)
        if (existing.name == value.name)
        {
            existing = std::move(value);
            return;
        }
    values.push_back(std::move(value));
}

AsioDriverList AsioDriverList::builtIn()
{
    AsioDriverList list;
    AsioDriverEntry loopback;
    loopback.name = LoopbackDriver::kDriverName;
    // The Driver text has to equal a kind in kDriverKinds, or createDriver answers null for this
    // entry.
    loopback.values = {textValue("CLSID", "{4F2A9C61-3B7E-4D05-A8C2-6E1B5D9F0A37}"),
                       textValue("Description", "Vantorin Loopback ASIO Driver"),
                       textValue("Driver", "loopback")};
    list.addEntry(std::move(loopback));
    return list;
}

AsioDriverList AsioDriverList::detected()
{
    AsioDriverList list = builtIn();
    // Asked anew on each call, so two lists made at different times can differ by the JACK entry.
    if (JackDriver::isServerRunning({}))
    {
        AsioDriverEntry jack;
        jack.name = JackDriver::kDriverName;
        jack.values = {textValue("CLSID", "{8C3E5B27-1D94-4F6A-B0E2-7A5C9D13F468}"),
                       textValue("Description", "Vantorin JACK ASIO Driver"), textValue("Driver", "jack")};
        list.addEntry(std::move(jack));
    }
    return list;
}

std::string AsioDriverList::settingsPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // An empty XDG_CONFIG_HOME counts as not set. With neither variable set the path is empty,
    // which system() takes as having no settings file.
    if (config && *config)
        base = config;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.config";
    else
        return {};
    return base + "/Vantorin/asiodrivers.conf";
}

AsioDriverList AsioDriverList::system()
{
    // The detected entries come first so that the settings can override their values; a file that
    // cannot be opened leaves them as they are.
    AsioDriverList list = detected();
    const std::string path = settingsPath();
    if (!path.empty())
    {
        std::vector<std::string> errors;
        list.applySettingsFile(path, &errors);
        reportOnce(errors);
    }
    return list.chosen();
}

AsioDriverList AsioDriverList::chosen() const
{
    // Stays the choice unless the choice entry holds a text that overwrites it. There is no
    // falling back: if the chosen driver is not listed, the result is empty.
    std::string name = JackDriver::kDriverName;
    for (const AsioDriverEntry& entry : entries)
        if (entry.name == kChoiceEntry)
            entry.getText(kChoiceValue, name);
    AsioDriverList list;
    // getEntries leaves out disabled entries, so choosing one of those also gives an empty list.
    // The choice entry is a setting and no driver, so it cannot be chosen itself.
    for (const AsioDriverEntry* entry : getEntries())
        if (entry->name == name && name != kChoiceEntry)
            list.addEntry(*entry);
    return list;
}

// False means only that the file could not be opened. Refused lines still answer true and show up
// in `errors`.
bool AsioDriverList::applySettingsFile(const std::string& path, std::vector<std::string>* errors)
{
    std::ifstream file(path);
    if (!file)
        return false;
    std::stringstream text;
    text << file.rdbuf();
    applySettings(text.str(), errors, path);
    return true;
}

// A header selects an entry, adding it when the name is new, and the values below it go into that
// entry. A faulty line is noted and skipped while the rest still takes effect, and a later value
// of the same name replaces an earlier one. `errors` may be null, which drops the messages but not
// the checks.
void AsioDriverList::applySettings(const std::string& text, std::vector<std::string>* errors,
                                   const std::string& source)
{
    std::istringstream lines(text);
    std::string line;
    int32 lineNumber = 0;
    AsioDriverEntry* current = nullptr;
    bool refusedEntry = false;
    std::vector<std::pair<int32, std::string>> failures;
    std::vector<std::pair<std::string, AsioDriverValue>> rates; // SampleRate values, by entry name
    auto fail = [&](std::string what) { failures.emplace_back(lineNumber, std::move(what)); };
    while (std::getline(lines, line))
    {
        lineNumber++;
        line = trimmed(line);
        // A '#' starts a comment only at the beginning of a line: "Inputs = 8 # note" is refused,
        // as "8 # note" is no number.
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[')
        {
            // Cleared before the name is checked, so that values below a refused header cannot
            // land in the entry before it.
            current = nullptr;
            refusedEntry = true;
            // A header without its closing bracket gets an empty name, just as "[]" does, and both
            // fail below.
            const std::string name =
                line.back() == ']' ? trimmed(line.substr(1, line.size() - 2)) : std::string();
            if (name.empty())
                fail("an entry needs a name in brackets");
            else if (name.size() > kMaxEntryNameBytes)
                fail("an entry name of " + std::to_string(name.size()) + " bytes refused (at most " +
                     std::to_string(kMaxEntryNameBytes) + ")");
            else if (!isUtf8(name))
                fail("the entry name " + shown(name) + " refused (not UTF-8)");
            else
            {
                refusedEntry = false;
                current = findEntry(name);
                if (!current)
                {
                    AsioDriverEntry entry;
                    entry.name = name;
                    entries.push_back(std::move(entry));
                    // Adding an entry can move all the others in memory, so the pointer is taken
                    // after the push_back, and waiting sample rates remember their entry by name.
                    current = &entries.back();
                }
            }
            continue;
        }
        // Only the first '=' separates, so a quoted text may contain more of them.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            fail("expected Name = value");
            continue;
        }
        if (!current)
        {
            fail(refusedEntry ? "a value of a refused entry" : "a value before the first [entry]");
            continue;
        }
        AsioDriverValue value;
        value.name = trimmed(line.substr(0, equals));
        value.line = lineNumber;
        const std::string raw = trimmed(line.substr(equals + 1));
        if (value.name.empty())
        {
            fail("a value without a name");
            continue;
        }
        if (value.name.size() > kMaxTextBytes || !isUtf8(value.name))
        {
            fail("the value name " + shown(value.name) + " refused (UTF-8, at most " +
                 std::to_string(kMaxTextBytes) + " bytes)");
            continue;
        }
        // The size test keeps a single quote mark from counting as both the opening and the
        // closing one. Blanks inside the quotes are kept.
        if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
            value.text = raw.substr(1, raw.size() - 2);
        else if (parseNumber(raw, value.number))
            value.type = AsioDriverValue::Type::kNumber;
        else
        {
            fail(value.name + " " + shown(raw) + " refused (a quoted text or a whole number)");
            continue;
        }
        // A refused value changes nothing; the rate waits for the entry's list of rates, which
        // may come later.
        if (value.name == "SampleRate")
            rates.emplace_back(current->name, std::move(value));
        else if (checkValue(value, failures))
            current->setValue(std::move(value));
    }
    // By now each entry has its final SampleRates, wherever in the file they stood. Of several
    // accepted rates for one entry, the last one in the file wins.
    for (auto& [name, rate] : rates)
        if (AsioDriverEntry* entry = findEntry(name); entry && checkSampleRate(*entry, rate, failures))
            entry->setValue(std::move(rate));
    if (!errors)
        return;
    // Refused sample rates were added after the loop, so sorting puts them back among the other
    // lines. Being stable, it keeps several failures of one line in the order they were found.
    std::stable_sort(failures.begin(), failures.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [number, what] : failures)
        errors->push_back((source.empty() ? "line " : source + ":") + std::to_string(number) + ": " + what);
}

// Answers whether the value may be stored, and adds the reason to `refused` when it may not. The
// value is changed in one case: a SampleRates list is rewritten to the items that passed.
bool AsioDriverList::checkValue(AsioDriverValue& value, std::vector<std::pair<int32, std::string>>& refused)
{
    const bool isNumber = value.type == AsioDriverValue::Type::kNumber;
    auto refuse = [&](const std::string& bounds)
    {
        const std::string what = isNumber ? std::to_string(value.number) : shown(value.text);
        refused.emplace_back(value.line, value.name + " " + what + " refused " + bounds);
        return false;
    };
    if (!isNumber)
    {
        if (value.text.size() > kMaxTextBytes || !isUtf8(value.text))
            return refuse("(UTF-8, at most " + std::to_string(kMaxTextBytes) + " bytes)");
        for (const TextBound& bound : kTextBounds)
            if (value.name == bound.name && (value.text.empty() || value.text.size() > bound.longest))
                return refuse("(1-" + std::to_string(bound.longest) + " bytes)");
    }
    if (value.name == "SampleRates")
    {
        if (isNumber || trimmed(value.text).empty())
            return refuse("(a quoted list such as \"44100, 48000\")");
        // Each item on its own: the ones in bounds stay listed.
        std::istringstream items(value.text);
        std::string item;
        std::string kept;
        while (std::getline(items, item, ','))
        {
            item = trimmed(item);
            int64 rate = 0;
            // The number is written out afresh, so "048000" is stored as "48000". An item that
            // fails costs only itself: from "48000, abc" the 48000 stays and abc is reported.
            if (parseNumber(item, rate) && rate >= kMinSampleRate && rate <= kMaxSampleRate)
                kept += (kept.empty() ? "" : ", ") + std::to_string(rate);
            else
                refused.emplace_back(value.line, "SampleRates item " + shown(item) + " refused " +
                                                     range(kMinSampleRate, kMaxSampleRate));
        }
        value.text = kept;
        // With nothing kept the value is refused without a further message, since each item has
        // already given one. A list the entry had before stays in force.
        return !kept.empty();
    }
    for (const NumberBound& bound : kNumberBounds)
        if (value.name == bound.name)
            return isNumber && value.number >= bound.low && value.number <= bound.high
                       ? true
                       : refuse(range(bound.low, bound.high));
    int64 input = 0;
    bool isDelay = false;
    // First the input number in the name is checked, then the value: "Input3Delay" is held to the
    // latency limit, "Input3Output" to the output numbers, which end one below the channel count
    // as they start at 0.
    if (parseInputRoute(value.name, input, isDelay))
    {
        if (input < 0 || input >= kMaxChannels)
            return refuse("(inputs " + std::to_string(0) + "-" + std::to_string(kMaxChannels - 1) + ")");
        const int64 high = isDelay ? kMaxLatencyFrames : kMaxChannels - 1;
        if (!isNumber || value.number < 0 || value.number > high)
            return refuse(range(0, high));
    }
    // A name that no rule covers is accepted with whatever value it has, so a misspelt name gives
    // no message.
    return true;
}

// A list of rates takes the place of the general bounds: with "44100, 48000" listed, 96000 is
// refused even if the bounds would allow it. A rate given as quoted text is refused either way.
bool AsioDriverList::checkSampleRate(const AsioDriverEntry& entry, const AsioDriverValue& value,
                                     std::vector<std::pair<int32, std::string>>& refused)
{
    const bool isNumber = value.type == AsioDriverValue::Type::kNumber;
    const std::string what = isNumber ? std::to_string(value.number) : shown(value.text);
    std::string listed;
    if (entry.getText("SampleRates", listed) && !listed.empty())
    {
        // Comparing doubles for equality is exact here, as both sides come from whole numbers
        // small enough to have no rounding.
        for (double rate : parseRates(listed))
            if (isNumber && double(value.number) == rate)
                return true;
        refused.emplace_back(value.line,
                             "SampleRate " + what + " refused (one of SampleRates: " + listed + ")");
        return false;
    }
    if (isNumber && value.number >= kMinSampleRate && value.number <= kMaxSampleRate)
        return true;
    refused.emplace_back(value.line,
                         "SampleRate " + what + " refused " + range(kMinSampleRate, kMaxSampleRate));
    return false;
}

// The whole text is the key, with path and line number, so the same mistake on another line is
// reported again.
void AsioDriverList::reportOnce(const std::vector<std::string>& errors)
{
    // Made once and never destroyed: a report may come late in the process's life.
    static std::mutex* const lock = new std::mutex;
    static std::set<std::string>* const reported = new std::set<std::string>;
    for (const std::string& error : errors)
    {
        {
            // Held only for the lookup and released before the logger is called, so a slow logger
            // does not keep other threads waiting on this lock.
            std::lock_guard<std::mutex> guard(*lock);
            if (!reported->insert(error).second)
                continue;
        }
        ILogger& logger = GetLogger();
        // Printed directly only when the logger does not write to standard error itself; otherwise
        // the message would appear there twice.
        if ((logger.getDestinations() & ILogger::kStandardError) == 0)
            std::fprintf(stderr, "%s\n", error.c_str());
        LogRecord record;
        record.severity = 1;
        record.message = error.c_str();
        logger.logEvent(record);
    }
}

// Does not look for an entry of the same name; with two of them, findEntry answers the first.
void AsioDriverList::addEntry(AsioDriverEntry entry)
{
    entries.push_back(std::move(entry));
}

// The pointer leads into `entries` and must not be used after an entry has been added, since that
// can move them.
AsioDriverEntry* AsioDriverList::findEntry(const std::string& name)
{
    for (AsioDriverEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// The pointers lead into this list, so they hold only while it lives and its entries are not added
// to or moved.
std::vector<const AsioDriverEntry*> AsioDriverList::getEntries() const
{
    std::vector<const AsioDriverEntry*> result;
    for (const AsioDriverEntry& entry : entries)
    {
        // Starts at 1 so that an entry without an Enabled number counts as enabled.
        int64 enabled = 1;
        if (entry.getNumber("Enabled", enabled) && enabled == 0)
            continue;
        result.push_back(&entry);
    }
    return result;
}

// Null means that the entry has no Driver text or names a kind not compiled in, so callers have to
// check the result.
IASIO* AsioDriverList::createDriver(const AsioDriverEntry& entry)
{
    std::string kind;
    if (!entry.getText("Driver", kind))
        return nullptr;
    for (const DriverKind& known : kDriverKinds)
        if (kind == known.kind)
            return known.create(entry);
    return nullptr;
}

} // namespace Zyk::Asio
