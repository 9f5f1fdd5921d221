#include "platform/asio/asiodriverlist.h"

#include "platform/asio/jackdriver.h"
#include "platform/asio/loopbackdriver.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Zyk::Asio
{

namespace
{

AsioDriverValue textValue(const char* name, const char* text)
{
    AsioDriverValue value;
    value.name = name;
    value.text = text;
    return value;
}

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

bool parseNumber(const std::string& text, int64& number)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    number = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0';
}

// "44100, 48000": the whole numbers of a comma-separated list; anything else is passed over.
std::vector<double> parseRates(const std::string& text)
{
    std::vector<double> rates;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ','))
    {
        int64 rate = 0;
        if (parseNumber(trimmed(item), rate) && rate > 0 && rate <= 1000000)
            rates.push_back(double(rate));
    }
    return rates;
}

IASIO* createLoopback(const AsioDriverEntry& entry)
{
    LoopbackConfig config;
    int64 number = 0;
    if (entry.getNumber("Inputs", number))
        config.inputs = int32(std::clamp<int64>(number, 0, 64));
    if (entry.getNumber("Outputs", number))
        config.outputs = int32(std::clamp<int64>(number, 0, 64));
    if (entry.getNumber("SampleType", number))
        config.sampleType = ASIOSampleType(number);
    if (entry.getNumber("BufferSize", number))
        config.bufferSize = int32(std::clamp<int64>(number, 16, 8192));
    if (entry.getNumber("SampleRate", number))
        config.rate = double(number);
    std::string rates;
    if (entry.getText("SampleRates", rates))
        config.rates = parseRates(rates);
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

constexpr DriverKind kDriverKinds[] = {{"loopback", createLoopback}, {"jack", createJack}};

} // namespace

const AsioDriverValue* AsioDriverEntry::findValue(const std::string& valueName) const
{
    for (const AsioDriverValue& value : values)
        if (value.name == valueName)
            return &value;
    return nullptr;
}

bool AsioDriverEntry::getText(const std::string& valueName, std::string& text) const
{
    const AsioDriverValue* value = findValue(valueName);
    if (!value || value->type != AsioDriverValue::Type::kText)
        return false;
    text = value->text;
    return true;
}

bool AsioDriverEntry::getNumber(const std::string& valueName, int64& number) const
{
    const AsioDriverValue* value = findValue(valueName);
    if (!value || value->type != AsioDriverValue::Type::kNumber)
        return false;
    number = value->number;
    return true;
}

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
    loopback.values = {textValue("CLSID", "{4F2A9C61-3B7E-4D05-A8C2-6E1B5D9F0A37}"),
                       textValue("Description", "Vantorin Loopback ASIO Driver"),
                       textValue("Driver", "loopback")};
    list.addEntry(std::move(loopback));
    return list;
}

AsioDriverList AsioDriverList::detected()
{
    AsioDriverList list = builtIn();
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
    AsioDriverList list = detected();
    const std::string path = settingsPath();
    if (!path.empty())
        list.applySettingsFile(path, nullptr);
    return list.chosen();
}

AsioDriverList AsioDriverList::chosen() const
{
    std::string name = JackDriver::kDriverName;
    for (const AsioDriverEntry& entry : entries)
        if (entry.name == kChoiceEntry)
            entry.getText(kChoiceValue, name);
    AsioDriverList list;
    for (const AsioDriverEntry* entry : getEntries())
        if (entry->name == name && name != kChoiceEntry)
            list.addEntry(*entry);
    return list;
}

bool AsioDriverList::applySettingsFile(const std::string& path, std::vector<std::string>* errors)
{
    std::ifstream file(path);
    if (!file)
        return false;
    std::stringstream text;
    text << file.rdbuf();
    applySettings(text.str(), errors);
    return true;
}

void AsioDriverList::applySettings(const std::string& text, std::vector<std::string>* errors)
{
    std::istringstream lines(text);
    std::string line;
    int32 lineNumber = 0;
    AsioDriverEntry* current = nullptr;
    auto fail = [&](const char* what)
    {
        if (errors)
            errors->push_back("line " + std::to_string(lineNumber) + ": " + what);
    };
    while (std::getline(lines, line))
    {
        lineNumber++;
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[')
        {
            const std::string name =
                line.back() == ']' ? trimmed(line.substr(1, line.size() - 2)) : std::string();
            if (name.empty())
            {
                fail("an entry needs a name in brackets");
                current = nullptr;
                continue;
            }
            current = findEntry(name);
            if (!current)
            {
                AsioDriverEntry entry;
                entry.name = name;
                entries.push_back(std::move(entry));
                current = &entries.back();
            }
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
        {
            fail("expected Name = value");
            continue;
        }
        if (!current)
        {
            fail("a value before the first [entry]");
            continue;
        }
        AsioDriverValue value;
        value.name = trimmed(line.substr(0, equals));
        const std::string raw = trimmed(line.substr(equals + 1));
        if (value.name.empty())
        {
            fail("a value without a name");
            continue;
        }
        if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
            value.text = raw.substr(1, raw.size() - 2);
        else if (parseNumber(raw, value.number))
            value.type = AsioDriverValue::Type::kNumber;
        else
        {
            fail("a value is a quoted text or a whole number");
            continue;
        }
        current->setValue(std::move(value));
    }
}

void AsioDriverList::addEntry(AsioDriverEntry entry)
{
    entries.push_back(std::move(entry));
}

AsioDriverEntry* AsioDriverList::findEntry(const std::string& name)
{
    for (AsioDriverEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

std::vector<const AsioDriverEntry*> AsioDriverList::getEntries() const
{
    std::vector<const AsioDriverEntry*> result;
    for (const AsioDriverEntry& entry : entries)
    {
        int64 enabled = 1;
        if (entry.getNumber("Enabled", enabled) && enabled == 0)
            continue;
        result.push_back(&entry);
    }
    return result;
}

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
