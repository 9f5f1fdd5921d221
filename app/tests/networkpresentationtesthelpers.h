// Shared pieces of the network presentation tests: a fake clock for the main loop, items that
// record what their manager does to them and can refuse removal, a manager that makes them, and
// a fixture that starts the manager on the loopback network and drives it tick by tick.
#pragma once

#include "app/launcher/networkpresentationmanager.h"
#include "componenttree/client/networkitem.h"
#include "componenttree/client/networkitemcollection.h"
#include "componenttree/client/serverdescription.h"
#include "framework/core/messaging/message.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zykgui/windows/igui.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NetworkTest
{

using namespace Zyk;
using namespace Vantorin::QX;

class FakeClock final : public Uncounted<ITickSource>
{
public:
    uint64 now = 100000;
    uint64 getTicks() override { return now; }
};

// What happened to one item, kept beyond the item's life.
struct ItemLog
{
    std::vector<uint64> removalAsked; // the clock at each canRemove
    std::vector<bool> closes;         // the flag of each close
    std::vector<int32> networkErrors;
    bool destroyed = false;
};

// An item whose panel is busy (canRemove false) until the test says otherwise.
class TestItem : public NetworkItem
{
public:
    TestItem(ServerDescription* description, ItemLog& log, const FakeClock& clock)
        : NetworkItem(description), log(log), clock(clock)
    {
    }
    ~TestItem() override { log.destroyed = true; }

    bool removable = true;

    bool canRemove() override
    {
        log.removalAsked.push_back(clock.now);
        return removable;
    }
    void close(bool notifyServer) override { log.closes.push_back(notifyServer); }
    void onNetworkError(int32 code) override { log.networkErrors.push_back(code); }

private:
    ItemLog& log;
    const FakeClock& clock;
};

// Lists every server but measurement servers ("VQE"); each item gets its log.
class TestManager : public NetworkPresentationManager
{
public:
    explicit TestManager(const FakeClock& clock)
        : NetworkPresentationManager(String("Launcher")), clock(clock)
    {
    }

    std::vector<std::unique_ptr<ItemLog>> logs;
    std::vector<std::string> signals;
    bool busyItems = false;

    ItemLog& logOf(int index) { return *logs.at(size_t(index)); }
    TestItem* itemAt(int32 index) const { return static_cast<TestItem*>(getItems().getChild(index)); }
    int32 countItems() const { return getItems().countChildren(); }

protected:
    NetworkItem* createItem(ServerDescription* description) override
    {
        if (description->getType() == String("VQE"))
            return nullptr;
        logs.push_back(std::make_unique<ItemLog>());
        auto* item = new TestItem(description, *logs.back(), clock);
        item->removable = !busyItems;
        return item;
    }

private:
    const FakeClock& clock;
};

// Records the ids of the messages a subject signals.
class SignalRecorder final : public Uncounted<IObserver>
{
public:
    std::vector<std::string> ids;
    void notify(ISubject*, IMessage& message) override { ids.emplace_back(message.getID().str()); }
    int count(const char* id) const
    {
        int n = 0;
        for (const std::string& seen : ids)
            n += seen == id;
        return n;
    }
};

// The text a parameter of the item shows.
inline String paramText(NetworkItem& item, const char* name)
{
    String text;
    item.getParams().lookup(name)->getString(text);
    return text;
}

// A description as the library's callback builds it, for servers that need texts a loopback
// server cannot give (a host name, a shared name and key).
inline SharedPtr<ServerDescription> makeDescription(int32 serverId, const char* title, const char* name,
                                                    const char* host, uint16 key)
{
    auto description = makeShared<ServerDescription>();
    description->setServerId(serverId);
    ServerDescriptor descriptor;
    descriptor.title = title;
    descriptor.type = "AUD";
    description->assign(descriptor);
    ServerInfo info;
    snprintf(info.name, sizeof(info.name), "%s", name);
    snprintf(info.hostName, sizeof(info.hostName), "%s", host);
    info.serverKey = key;
    description->assign(info);
    description->setItemName(UID::createString());
    return description;
}

// Hands the description to the listener as its discovery callback would.
inline void announce(NetworkListener& listener, ServerDescription& description)
{
    auto* message = new Message(NetworkListener::kServerAvailable,
                                Variant::heldObject(static_cast<IObject*>(&description)));
    message->post(&listener, 0);
}

class NetworkPresentation : public ::testing::Test
{
protected:
    FakeClock clock;
    SharedPtr<TestManager> manager;
    SignalRecorder recorder;
    INetworkManager* network = QXGetNetworkManager();
    // Clear of the ports of the network library's and the component tree's tests.
    uint16 port = QxTest::testPort(12);

    void SetUp() override
    {
        GetMainLoop().setTickSource(&clock);
        network->setSettings(QxTest::loopbackSettings(port));
        manager = makeShared<TestManager>(clock);
        manager->addObserver(&recorder);
        manager->start();
        ASSERT_TRUE(manager->isStarted());
    }
    void TearDown() override
    {
        if (manager)
        {
            manager->removeObserver(&recorder);
            manager->stop();
            manager.reset();
        }
        drain();
        GetMainLoop().setTickSource(nullptr);
    }

    static void drain()
    {
        while (GetMainLoop().pump(0) > 0)
        {
        }
    }
    // One GUI tick: the library's processing, then the messages it queued.
    void tick()
    {
        clock.now += uint64(GetGUI().getTimerPeriod());
        drain();
    }
    // Ticks until the condition holds, waiting for the network in between; false after
    // about three seconds of network time.
    bool tickUntil(const std::function<bool()>& done)
    {
        for (int round = 0; round < 300; ++round)
        {
            tick();
            if (done())
                return true;
            network->waitForEvents(10);
        }
        return false;
    }
    // The library's error callback, delivered.
    void reportError(int32 code, const char* text, uint16 key)
    {
        NetworkErrorReport report;
        report.code = code;
        report.text = text;
        report.key = key;
        manager->reportError(&report);
        drain();
    }
    // Sets the clock and delivers what falls due by then.
    void advanceTo(uint64 ticks)
    {
        clock.now = ticks;
        drain();
    }
};

} // namespace NetworkTest
