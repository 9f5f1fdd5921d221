// What the audio engine's tests share: the audio-device service started as the program starts it
// (through the service manager, which hands its driver classes to the plug-in manager), over a
// driver list the test writes (or the user's, from an empty settings folder); the main loop on a
// fake clock; a processor that counts the blocks a streaming device runs; and what the tests
// against a JACK server need.
#pragma once

#include "Plugins/Ovado/asio/asiodrivermanager.h"
#include "Plugins/Ovado/asio/asiodriverservice.h"
#include "app/audio/audioengine.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/objects/unknown.h"
#include "framework/module/classfactory.h"
#include "platform/asio/asiodriverlist.h"
#include "platform/asio/jackdriver.h"
#include "platform/asio/loopbackdriver.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/iservicemanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace EngineTest
{

using namespace Zyk;
using namespace Vantorin::QX;

constexpr const char* kLoopbackA = "{6B1E0C52-0000-4000-8000-00000000000A}";
constexpr const char* kLoopbackB = "{6B1E0C52-0000-4000-8000-00000000000B}";
constexpr const char* kOtherMaker = "{6B1E0C52-0000-4000-8000-00000000000C}";
constexpr const char* kBroken = "{6B1E0C52-0000-4000-8000-00000000000D}";

inline UIDBytes uidOf(const char* text)
{
    UID id;
    id.fromCString(text);
    return id;
}

// One driver-list entry of the loopback kind: "ASIO <description> ASIO Driver" names its class
// by the description alone.
inline std::string loopbackEntry(const char* clsid, const std::string& description, const std::string& values)
{
    return std::string("[") + clsid + "]\nDriver = \"loopback\"\nCLSID = \"" + clsid +
           "\"\nDescription = \"ASIO " + description + " ASIO Driver\"\n" + values;
}

// What a command prints on its standard output.
inline std::string outputOf(const char* command)
{
    std::string text;
    if (FILE* pipe = ::popen(command, "r"))
    {
        char buffer[4096];
        size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            text.append(buffer, count);
        ::pclose(pipe);
    }
    return text;
}

// Points XDG_CONFIG_HOME at an empty folder while it lives.
class EmptySettingsFolder
{
public:
    EmptySettingsFolder()
        : folder(std::filesystem::temp_directory_path() /
                 ("consolo-empty-settings-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        if (const char* previous = std::getenv("XDG_CONFIG_HOME"))
            kept = previous;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~EmptySettingsFolder()
    {
        if (kept)
            ::setenv("XDG_CONFIG_HOME", kept->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(folder);
    }

private:
    std::filesystem::path folder;
    std::optional<std::string> kept;
};

// Whether the run asks for a JACK server (scripts/test.sh starts one and sets ZYK_REQUIRE_JACK).
inline bool jackRequired()
{
    const char* required = std::getenv("ZYK_REQUIRE_JACK");
    return required && std::string(required) == "1";
}

} // namespace EngineTest

// In a test's body: without a JACK server the test is skipped, or fails when one is required.
#define SKIP_WITHOUT_JACK_SERVER()                                                                           \
    if (!Zyk::Asio::JackDriver::isServerRunning({}))                                                         \
    {                                                                                                        \
        if (EngineTest::jackRequired())                                                                      \
            FAIL() << "no JACK server answers";                                                              \
        GTEST_SKIP() << "no JACK server answers";                                                            \
    }

namespace EngineTest
{

class FakeClock final : public Uncounted<ITickSource>
{
public:
    uint64 now = 1000000;
    uint64 getTicks() override { return now; }
};

inline FakeClock& fakeClock()
{
    static FakeClock* clock = new FakeClock;
    return *clock;
}

// Counts its blocks and wakes a waiting thread when a count is reached.
class BlockCounter : public PortProcessor
{
public:
    explicit BlockCounter(int32 portIndex) : PortProcessor(kInput, portIndex, 0) {}

    void prepare(int32, double) override {}
    void process(float*, int32, const Devices::ProcessTimeInfo&) override
    {
        std::lock_guard<std::mutex> guard(lock);
        blocks++;
        changed.notify_all();
    }
    // Waits until count more blocks than now have run; false when they did not within the
    // time (a guard against a hang, no measure of speed).
    [[nodiscard]] bool waitForMore(int32 count, std::chrono::seconds within = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> guard(lock);
        const int32 target = blocks + count;
        return changed.wait_for(guard, within, [&] { return blocks >= target; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    int32 blocks = 0;
};

// The audio-device service's class as its module registers it, here in the test's own process.
class EngineEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        GetMainLoop().setMainThread();
        GetMainLoop().setTickSource(&fakeClock());
        auto factory = SharedPtr<ClassFactory>::adopt(ClassFactory::createRegistry());
        factory->registerClass({0, AsioDriverService::kClassID, String(AsioDriverService::kCategory),
                                String(AsioDriverService::kClassName), String(), String()},
                               AsioDriverService::create, nullptr, nullptr);
        GetPlugInManager().registerFactory(factory.get());
    }
    void TearDown() override { GetMainLoop().setTickSource(nullptr); }
};

// The services run over the test's driver list; each test ends with a fresh engine.
class EngineFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (AudioEngine* engine = AudioEngine::peekInstance())
        {
            engine->terminate();
            RuntimeEnvironment::instance().removeChild(engine);
            engine->release();
        }
        GetServiceManager().stopServices();
        AsioDriverManager::setDriverList(nullptr);
        GetMainLoop().pump(0);
    }

    // Starts the service over these driver-list entries (settings text).
    void startService(const std::string& entries)
    {
        auto list = std::make_unique<Asio::AsioDriverList>();
        std::vector<std::string> errors;
        list->applySettings(entries, &errors);
        ASSERT_TRUE(errors.empty()) << errors.front();
        AsioDriverManager::destroyInstance();
        AsioDriverManager::setDriverList(std::move(list));
        ASSERT_EQ(GetServiceManager().startServices(&context), kResultOk);
    }

    // Starts the service over the user's driver list, as the program does.
    void startSystemService()
    {
        AsioDriverManager::destroyInstance();
        AsioDriverManager::setDriverList(nullptr);
        ASSERT_EQ(GetServiceManager().startServices(&context), kResultOk);
    }

    // The open loopback driver of a class, or null.
    static Asio::LoopbackDriver* loopback(const char* clsid)
    {
        AsioDriverDescription* description = AsioDriverManager::instance().findDriver(uidOf(clsid));
        return description ? static_cast<Asio::LoopbackDriver*>(description->openInstance) : nullptr;
    }

    // The main loop's next pump, the clock moved on by milliseconds.
    static void pump(int32 milliseconds = 0)
    {
        fakeClock().now += uint64(milliseconds);
        GetMainLoop().pump(0);
    }

    static AudioEngine& engine() { return AudioEngine::instance(); }

    Unknown context;
};

} // namespace EngineTest
