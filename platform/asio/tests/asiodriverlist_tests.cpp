#include "platform/asio/asiodriverlist.h"

#include "fuzz/corpusreplay.h"
#include "platform/asio/loopbackdriver.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/ilogger.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include <unistd.h>

extern "C" int ZykFuzzAsioDrivers(const uint8_t* data, std::size_t size);

namespace Zyk::Asio
{

namespace
{

// A fresh folder under the system's temporary one, removed with the object; each one of a
// process has a name of its own (what is reported once per process is reported again for it).
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const char* name)
        : path(std::filesystem::temp_directory_path() /
               (std::string(name) + "-" + std::to_string(::getpid()) + "-" + std::to_string(made++)))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path); }
    std::string write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path file = path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    const std::filesystem::path path;

private:
    static inline int32 made = 0;
};

// The processor time of every thread of this process with that name, in nanoseconds, by
// thread id (the scheduler's own count, /proc/self/task/<id>/schedstat).
std::map<std::string, uint64> cpuTimesOfThreads(const std::string& name)
{
    std::map<std::string, uint64> times;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        uint64 running = 0;
        if (comm == name && (std::ifstream(task.path() / "schedstat") >> running))
            times[task.path().filename().string()] = running;
    }
    return times;
}

void ignoreSwitch(int32, ASIOBool) {}
void ignoreRate(ASIOSampleRate) {}
int32 noMessages(int32, int32, void*, double*)
{
    return 0;
}
ASIOTime* ignoreTimeInfo(ASIOTime* time, int32, ASIOBool)
{
    return time;
}
constexpr ASIOCallbacks kQuietHost{ignoreSwitch, ignoreRate, noMessages, ignoreTimeInfo};

} // namespace

TEST(AsioDriverList, BuiltInListHoldsTheLoopbackDriverAndMakesIt)
{
    const AsioDriverList list = AsioDriverList::builtIn();
    ASSERT_EQ(list.getEntries().size(), 1u);
    const AsioDriverEntry& entry = *list.getEntries()[0];
    std::string description;
    ASSERT_TRUE(entry.getText("Description", description));
    EXPECT_EQ(description, "Vantorin Loopback ASIO Driver");
    auto driver = SharedPtr<IASIO>::adopt(AsioDriverList::createDriver(entry));
    ASSERT_TRUE(driver);
    char name[32] = {};
    driver->getDriverName(name);
    EXPECT_STREQ(name, "Vantorin Loopback");
}

TEST(AsioDriverList, SettingsAddConfigureAndDisableEntriesAndReportBadLines)
{
    AsioDriverList list = AsioDriverList::builtIn();
    std::vector<std::string> errors;
    list.applySettings("# two more\n"
                       "[Vantorin Loopback]\n"
                       "Enabled = 0\n"
                       "[Bench]\n"
                       "CLSID = \"{11111111-2222-3333-4444-555555555555}\"\n"
                       "Description = 42\n"
                       "Driver = \"loopback\"\n"
                       "Inputs = 4\n"
                       "Inputs = \"four\"\n"
                       "this is no value\n"
                       "Outputs = 4x\n"
                       "[Plugin]\n"
                       "Driver = \"/usr/lib/libsomething.so\"\n",
                       &errors);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "line 9: Inputs \"four\" refused (0-64)", "line 10: expected Name = value",
                          "line 11: Outputs \"4x\" refused (a quoted text or a whole number)"}));
    const auto entries = list.getEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->name, "Bench");
    std::string text;
    int64 number = 0;
    // A value of the wrong type counts as absent.
    EXPECT_FALSE(entries[0]->getText("Description", text));
    EXPECT_TRUE(entries[0]->getNumber("Description", number));
    // A refused line changes nothing: the count set before it stays.
    EXPECT_TRUE(entries[0]->getNumber("Inputs", number));
    EXPECT_EQ(number, 4);
    auto bench = SharedPtr<IASIO>::adopt(AsioDriverList::createDriver(*entries[0]));
    EXPECT_TRUE(bench);
    // No value names code to load: an unknown kind makes nothing.
    EXPECT_EQ(AsioDriverList::createDriver(*entries[1]), nullptr);
}

// Which driver the program uses: the one "[Choice]" names, else JACK's when a server answered
// (its entry is listed), else none; an entry that only sets values chooses nothing.
TEST(AsioDriverList, TheChoiceOrJackOrNothing)
{
    const std::string jackListed = "[Vantorin JACK]\nCLSID = \"{8C3E5B27-1D94-4F6A-B0E2-7A5C9D13F468}\"\n"
                                   "Driver = \"jack\"\n";
    const std::string loopbackValues = "[Vantorin Loopback]\nInputs = 45\nInput44Output = 0\n";
    struct Case
    {
        const char* what;
        std::string settings;
        const char* chosen; // null: none
    };
    const Case cases[] = {
        {"nothing chosen, no JACK server", "", nullptr},
        {"the loopback's values only", loopbackValues, nullptr},
        {"nothing chosen, a JACK server answers", jackListed, "Vantorin JACK"},
        {"the loopback chosen while JACK answers",
         jackListed + loopbackValues + "[Choice]\nAudioDriver = \"Vantorin Loopback\"\n",
         "Vantorin Loopback"},
        {"JACK chosen without a server", "[Choice]\nAudioDriver = \"Vantorin JACK\"\n", nullptr},
        {"a choice of no entry", jackListed + "[Choice]\nAudioDriver = \"Elsewhere\"\n", nullptr},
        {"the choice itself chosen", "[Choice]\nAudioDriver = \"Choice\"\n", nullptr},
        {"a disabled choice",
         "[Choice]\nAudioDriver = \"Vantorin Loopback\"\n[Vantorin Loopback]\nEnabled = 0\n", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AsioDriverList list = AsioDriverList::builtIn();
        std::vector<std::string> errors;
        list.applySettings(c.settings, &errors);
        ASSERT_TRUE(errors.empty()) << errors.front();
        const AsioDriverList chosen = list.chosen();
        const auto entries = chosen.getEntries();
        if (!c.chosen)
        {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]->name, c.chosen);
        // The chosen entry keeps its values, the ones the settings file set included.
        int64 inputs = 0;
        EXPECT_EQ(entries[0]->getNumber("Inputs", inputs), std::string(c.chosen) == "Vantorin Loopback");
    }
}

} // namespace Zyk::Asio

namespace Zyk::Asio
{

// Driver files a user (or a damaged disk) may leave: each value no driver could run with is
// refused and named with its file and line, once, and the driver keeps its default in its
// place. The loopback drivers made from them then stream on their own threads for 2 s: none
// spins (a rate taken on trust once made its thread wake for every few nanoseconds).
TEST(AsioDriverList, ValuesNoDriverCouldRunWithAreRefusedAndNamedByFileAndLine)
{
    struct Case
    {
        const char* what;
        std::string values; // below "[Vantorin Loopback]" on line 1, from line 2 on
        std::vector<std::string> refused;
    };
    const std::string hugeName(100 * 1024, 'x');
    const Case cases[] = {
        {"huge rate",
         "SampleRate = 9223372036854775807\n",
         {"2: SampleRate 9223372036854775807 refused (8000-768000)"}},
        {"zero rate", "SampleRate = 0\n", {"2: SampleRate 0 refused (8000-768000)"}},
        {"negative rate", "SampleRate = -48000\n", {"2: SampleRate -48000 refused (8000-768000)"}},
        {"garbage rate",
         "SampleRate = 48k\nSampleRate = \"fast\"\nSampleRate = 99999999999999999999\n",
         {"2: SampleRate \"48k\" refused (a quoted text or a whole number)",
          "3: SampleRate \"fast\" refused (8000-768000)",
          "4: SampleRate \"99999999999999999999\" refused (a quoted text or a whole number)"}},
        {"rates listed",
         "SampleRates = \"0, 44100,1e9, , 48000, 99999999\"\nSampleRate = 96000\nSampleRate = 44100\n"
         "SampleRates = \" \"\nSampleRates = 48000\n",
         {"2: SampleRates item \"0\" refused (8000-768000)",
          "2: SampleRates item \"1e9\" refused (8000-768000)",
          "2: SampleRates item \"\" refused (8000-768000)",
          "2: SampleRates item \"99999999\" refused (8000-768000)",
          "3: SampleRate 96000 refused (one of SampleRates: 44100, 48000)",
          "5: SampleRates \" \" refused (a quoted list such as \"44100, 48000\")",
          "6: SampleRates 48000 refused (a quoted list such as \"44100, 48000\")"}},
        {"counts past their bounds",
         "Inputs = 65\nOutputs = -1\nBufferSize = 8\nBufferSize = 1000000\nInputLatency = 2000000\n"
         "OutputLatency = -1\nSampleType = 64\nManualClock = 2\nInput1Output = 64\nInput70Output = 0\n"
         "Input0Delay = -5\nInput99999999999999999999Delay = 1\n",
         {"2: Inputs 65 refused (0-64)", "3: Outputs -1 refused (0-64)", "4: BufferSize 8 refused (16-8192)",
          "5: BufferSize 1000000 refused (16-8192)", "6: InputLatency 2000000 refused (0-1048576)",
          "7: OutputLatency -1 refused (0-1048576)", "8: SampleType 64 refused (0-63)",
          "9: ManualClock 2 refused (0-1)", "10: Input1Output 64 refused (0-63)",
          "11: Input70Output 0 refused (inputs 0-63)", "12: Input0Delay -5 refused (0-1048576)",
          "13: Input99999999999999999999Delay 1 refused (inputs 0-63)"}},
        {"invalid UTF-8",
         "Description = \"Loop \xC3\x28\"\nCLSID = \"\xED\xA0\x80\"\nName\xFF = 1\n[\xC0\xAF]\nInputs = 4\n",
         {"2: Description \"Loop \\xC3(\" refused (UTF-8, at most 1024 bytes)",
          "3: CLSID \"\\xED\\xA0\\x80\" refused (UTF-8, at most 1024 bytes)",
          "4: the value name \"Name\\xFF\" refused (UTF-8, at most 1024 bytes)",
          "5: the entry name \"\\xC0\\xAF\" refused (not UTF-8)", "6: a value of a refused entry"}},
        {"100 kB section name",
         "[" + hugeName + "]\nInputs = 4\n",
         {"2: an entry name of 102400 bytes refused (at most 255)", "3: a value of a refused entry"}},
        {"JACK names",
         "ClientName = \"\"\nServerName = \"" + std::string(64, 's') + "\"\n",
         {"2: ClientName \"\" refused (1-63 bytes)",
          "3: ServerName \"ssssssssssssssssssssssssssssssssssssssss...\" refused (1-63 bytes)"}},
    };
    TemporaryFolder folder("consolo-driver-files");
    std::vector<SharedPtr<IASIO>> drivers;
    std::vector<ASIOBufferInfo> buffers(std::size(cases));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path =
            folder.write("case" + std::to_string(&c - cases) + ".conf", "[Vantorin Loopback]\n" + c.values);
        AsioDriverList list = AsioDriverList::builtIn();
        std::vector<std::string> errors;
        ASSERT_TRUE(list.applySettingsFile(path, &errors));
        std::vector<std::string> expected;
        for (const std::string& refused : c.refused)
            expected.push_back(path + ":" + refused);
        EXPECT_EQ(errors, expected);

        // The driver of the entry runs with its defaults in place of what was refused.
        const AsioDriverEntry* entry = list.getEntries().front();
        ASSERT_EQ(entry->name, LoopbackDriver::kDriverName);
        auto driver = SharedPtr<IASIO>::adopt(AsioDriverList::createDriver(*entry));
        ASSERT_TRUE(driver);
        ASSERT_EQ(driver->init(nullptr), ASIOTrue);
        ASIOSampleRate rate = 0;
        driver->getSampleRate(&rate);
        EXPECT_GE(rate, double(AsioDriverList::kMinSampleRate));
        EXPECT_LE(rate, double(AsioDriverList::kMaxSampleRate));
        int32 inputs = 0, outputs = 0, smallest = 0, largest = 0, preferred = 0, granularity = 0;
        driver->getChannels(&inputs, &outputs);
        EXPECT_LE(inputs, AsioDriverList::kMaxChannels);
        EXPECT_LE(outputs, AsioDriverList::kMaxChannels);
        ASSERT_GT(inputs, 0);
        driver->getBufferSize(&smallest, &largest, &preferred, &granularity);
        EXPECT_GE(preferred, 16);
        EXPECT_LE(preferred, 8192);
        ASIOBufferInfo& buffer = buffers[size_t(&c - cases)];
        buffer.isInput = ASIOTrue;
        ASSERT_EQ(driver->createBuffers(&buffer, 1, preferred, &kQuietHost), ASE_OK);
        ASSERT_EQ(driver->start(), ASE_OK);
        drivers.push_back(driver);
    }

    // Processor time, not wall time: what a spinning thread would burn.
    const auto before = cpuTimesOfThreads(LoopbackDriver::kThreadName);
    ASSERT_EQ(before.size(), std::size(cases)) << "one streaming thread per driver";
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto after = cpuTimesOfThreads(LoopbackDriver::kThreadName);
    const double elapsed =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                   .count());
    for (const auto& [thread, running] : after)
    {
        ASSERT_EQ(before.count(thread), 1u);
        EXPECT_LT(double(running - before.at(thread)) / elapsed, 0.05) << "thread " << thread;
    }
    for (const SharedPtr<IASIO>& driver : drivers)
    {
        EXPECT_EQ(driver->stop(), ASE_OK);
        driver->disposeBuffers();
    }
}

// The program's own list reads the user's file and reports what it refused once, however often
// the list is read again: on standard error and in the application's log.
TEST(AsioDriverList, TheUsersFileIsReportedOnceOnStandardErrorAndInTheLog)
{
    TemporaryFolder folder("consolo-driver-report");
    const std::string path =
        folder.write("Vantorin/asiodrivers.conf", "[Vantorin Loopback]\n\nSampleRate = 0\n");
    const std::optional<std::string> kept = std::getenv("XDG_CONFIG_HOME")
                                                ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME"))
                                                : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", folder.path.c_str(), 1);
    struct Sink : ILogSink
    {
        void logEvent(const LogRecord& record) override { messages.push_back(record.message); }
        std::vector<std::string> messages;
    } sink;
    ASSERT_EQ(GetLogger().addSink(&sink), kResultOk);
    testing::internal::CaptureStderr();
    for (int32 reading = 0; reading < 3; reading++)
        AsioDriverList::system();
    const std::string printed = testing::internal::GetCapturedStderr();
    GetLogger().removeSink(&sink);
    if (kept)
        ::setenv("XDG_CONFIG_HOME", kept->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");

    const std::string refused = path + ":3: SampleRate 0 refused (8000-768000)";
    EXPECT_EQ(sink.messages, std::vector<std::string>{refused});
    EXPECT_EQ(printed, refused + "\n");
}

} // namespace Zyk::Asio

// The settings fuzz target's corpus and every input that once failed it: what the list keeps
// stays in its bounds, and every line it turns away is named.
TEST(AsioDriverList, TheSettingsFuzzCorpusReplays)
{
    EXPECT_GE(Zyk::Fuzz::replayCorpus(ZYK_ASIO_DRIVERS_FUZZ_CORPUS, ZykFuzzAsioDrivers), 5);
}
