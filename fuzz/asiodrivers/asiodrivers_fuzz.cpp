// The text of a driver settings file, as the driver list applies it over its compiled-in
// entries. Whatever the text, every value the list keeps from it lies within its bounds (a
// rate the driver's thread can keep, counts, sizes and latencies no driver chokes on, texts of
// bounded UTF-8), every line it turns away is named with the file and that line, and the
// loopback driver made from what was kept reports finite values within the same bounds.
//
// Input: the file's bytes. The same entry replays the corpus in asio_tests.
#include "platform/asio/asiodriverlist.h"
#include "platform/asio/loopbackdriver.h"
#include "platform/base/sharedptr.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzAsioDrivers
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;
using namespace Zyk::Asio;

constexpr const char* kSource = "asiodrivers.conf";
// Far beyond a real file; longer inputs only slow the search down.
constexpr std::size_t kMaxInputBytes = 256 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

bool inRange(int64 value, int64 low, int64 high)
{
    return value >= low && value <= high;
}

// The kept value keeps its bounds.
void checkValue(const AsioDriverEntry& entry, const AsioDriverValue& value)
{
    const bool isNumber = value.type == AsioDriverValue::Type::kNumber;
    if (!isNumber)
        check(value.text.size() <= AsioDriverList::kMaxTextBytes);
    struct Bound
    {
        const char* name;
        int64 low;
        int64 high;
    };
    static constexpr Bound kBounds[] = {
        {"Inputs", 0, AsioDriverList::kMaxChannels},
        {"Outputs", 0, AsioDriverList::kMaxChannels},
        {"BufferSize", 16, 8192},
        {"InputLatency", 0, AsioDriverList::kMaxLatencyFrames},
        {"OutputLatency", 0, AsioDriverList::kMaxLatencyFrames},
        {"SampleRate", AsioDriverList::kMinSampleRate, AsioDriverList::kMaxSampleRate},
        {"ManualClock", 0, 1},
        {"Enabled", 0, 1},
    };
    for (const Bound& bound : kBounds)
        if (value.name == bound.name)
            check(isNumber && inRange(value.number, bound.low, bound.high));
    if (value.name == "SampleRates")
    {
        check(!isNumber && !value.text.empty());
        std::istringstream items(value.text);
        std::string item;
        while (std::getline(items, item, ','))
        {
            const std::string number = trimmed(item);
            char* end = nullptr;
            const long long rate = std::strtoll(number.c_str(), &end, 10);
            check(end && *end == '\0' &&
                  inRange(rate, AsioDriverList::kMinSampleRate, AsioDriverList::kMaxSampleRate));
        }
        int64 chosen = 0;
        // A rate kept beside a list is one of the list's.
        if (entry.getNumber("SampleRate", chosen))
            check((", " + value.text + ",").find(", " + std::to_string(chosen) + ",") != std::string::npos);
    }
    if ((value.name == "ClientName" || value.name == "ServerName") && !isNumber)
        check(!value.text.empty() && value.text.size() <= AsioDriverList::kMaxJackNameBytes);
}

// The driver of a loopback entry reports finite values within the bounds.
void checkLoopback(const AsioDriverEntry& entry)
{
    auto driver = SharedPtr<IASIO>::adopt(AsioDriverList::createDriver(entry));
    check(driver != nullptr);
    check(driver->init(nullptr) == ASIOTrue);
    ASIOSampleRate rate = 0;
    check(driver->getSampleRate(&rate) == ASE_OK);
    check(std::isfinite(rate) && rate >= double(AsioDriverList::kMinSampleRate) &&
          rate <= double(AsioDriverList::kMaxSampleRate));
    int32 inputs = -1, outputs = -1;
    check(driver->getChannels(&inputs, &outputs) == ASE_OK);
    check(inRange(inputs, 0, AsioDriverList::kMaxChannels) &&
          inRange(outputs, 0, AsioDriverList::kMaxChannels));
    int32 smallest = 0, largest = 0, preferred = 0, granularity = 0;
    check(driver->getBufferSize(&smallest, &largest, &preferred, &granularity) == ASE_OK);
    check(inRange(preferred, 16, 8192));
    int32 inputLatency = -1, outputLatency = -1;
    check(driver->getLatencies(&inputLatency, &outputLatency) == ASE_OK);
    check(inRange(inputLatency, 0, AsioDriverList::kMaxLatencyFrames + 8192) &&
          inRange(outputLatency, 0, AsioDriverList::kMaxLatencyFrames + 8192));
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size > kMaxInputBytes)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    AsioDriverList list = AsioDriverList::builtIn();
    std::vector<std::string> errors;
    list.applySettings(text, &errors, kSource);

    // Every error names the file and a line of it.
    int32 lines = 0;
    {
        std::istringstream counting(text);
        std::string line;
        while (std::getline(counting, line))
            lines++;
    }
    std::set<int32> named;
    const std::string prefix = std::string(kSource) + ":";
    for (const std::string& error : errors)
    {
        check(error.compare(0, prefix.size(), prefix) == 0);
        char* end = nullptr;
        const long line = std::strtol(error.c_str() + prefix.size(), &end, 10);
        check(end && end[0] == ':' && end[1] == ' ' && line >= 1 && line <= lines);
        named.insert(int32(line));
    }

    // What was kept keeps its bounds; the entries visible are the enabled ones.
    for (const AsioDriverEntry* entry : list.getEntries())
    {
        check(entry->name.size() <= AsioDriverList::kMaxEntryNameBytes);
        for (const AsioDriverValue& value : entry->values)
        {
            check(value.line >= 0 && value.line <= lines);
            if (value.line > 0)
                checkValue(*entry, value);
        }
        std::string kind;
        if (entry->getText("Driver", kind) && kind == "loopback")
            checkLoopback(*entry);
    }

    // Every value line of the text is kept (or a later line of the same name replaced it), or
    // its refusal is named; a value of an entry the text disabled is out of sight.
    std::istringstream reading(text);
    std::string line;
    int32 number = 0;
    std::string entryName;
    bool inEntry = false;
    while (std::getline(reading, line))
    {
        number++;
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[')
        {
            inEntry = !named.count(number);
            entryName = line.back() == ']' ? trimmed(line.substr(1, line.size() - 2)) : std::string();
            continue;
        }
        if (named.count(number))
            continue;
        const std::size_t equals = line.find('=');
        check(equals != std::string::npos && inEntry);
        const std::string name = trimmed(line.substr(0, equals));
        const AsioDriverEntry* owner = nullptr;
        for (const AsioDriverEntry* entry : list.getEntries())
            if (entry->name == entryName)
                owner = entry;
        if (!owner)
            continue;
        const AsioDriverValue* kept = owner->findValue(name);
        check(kept && kept->line >= number);
    }
    return 0;
}
