// The network presentation manager over a loopback network: servers listed and removed,
// removal that waits for a busy panel on the fake clock, connectivity errors and commands.
#include "networkpresentationtesthelpers.h"

#include "framework/core/containers/iterator.h"
#include "platform/zykgui/commands/commandmsg.h"

#include <gtest/gtest.h>

using namespace NetworkTest;
using NetworkTest::NetworkPresentation;

namespace
{

// A local server's handler: the tests only list the server.
struct SilentServer : IEventHandler
{
    tresult handleEvent(void*, const Packet*) override { return kResultOk; }
};

// Registers a server with the network manager for the life of the object. The handler's address is
// what both removal calls pass, so the object must stay where it is while the server is listed.
struct LocalServer
{
    SilentServer handler;
    // Filled in by addServer; the tests compare it with the id that discovery reports.
    int32 id = 0;

    LocalServer(const char* title, const char* type)
    {
        ServerDescriptor descriptor;
        descriptor.title = title;
        descriptor.type = type;
        descriptor.modelClassId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
        descriptor.identifier = "C32-000123";
        descriptor.flags = kInterfaceFireWire;
        // The result is not checked here. A server that failed to register would show as a
        // tickUntil that runs out.
        QXGetNetworkManager()->addServer(&id, &handler, &descriptor, kServerLocalOnly);
    }
    // After remove() this is a second removal for the same handler, and its result is ignored.
    ~LocalServer() { QXGetNetworkManager()->removeServer(&handler); }
    void remove() { QXGetNetworkManager()->removeServer(&handler); }
};

// Reads a property as an integer, so a yes/no state compares with 1 or 0.
int32 propertyOf(Object& object, const char* name)
{
    Variant value;
    object.getProperty(value, name);
    return value.asInt();
}

TEST_F(NetworkPresentation, LoopbackServerIsListedWithItsTextsAndRemovedWhenItGoes)
{
    // The title is split at the slash: "Korvia C32/14" becomes the name "Korvia C32" and the
    // version "14".
    LocalServer server("Korvia C32/14", "AUD");
    ASSERT_TRUE(tickUntil([&] { return manager->countItems() == 1; }));
    TestItem* item = manager->itemAt(0);
    const ServerDescription& description = *item->getDescription();
    EXPECT_EQ(description.getServerId(), server.id);
    EXPECT_EQ(paramText(*item, "name"), String("Korvia C32"));
    EXPECT_EQ(paramText(*item, "version"), String("14"));
    EXPECT_EQ(description.getType(), String("AUD"));
    // The last two groups of the text form, 8293 and A4B5C6D7E8F9, are passed to UID as eight
    // single bytes.
    EXPECT_EQ(description.getModelClassId(),
              UID(0x0A1B2C3D, 0x4E5F, 0x6071, 0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9));
    EXPECT_EQ(description.getIdentifier(), String("C32-000123"));
    EXPECT_EQ(description.getInterfaceType(), int32(kInterfaceFireWire));
    EXPECT_EQ(item->getName(), description.getItemName());
    // A server of this process has no host of its own to show.
    EXPECT_EQ(description.getInfoFlags(), kInfoFlagLocal);
    EXPECT_TRUE(paramText(*item, "hostname").isEmpty());
    EXPECT_EQ(item->getManager(), manager.get());
    EXPECT_EQ(propertyOf(*manager, "hasItems"), 1);
    EXPECT_EQ(recorder.count(NetworkPresentationManager::kItemAdded), 1);
    EXPECT_EQ(manager->getObject(NetworkPresentationManager::kNetworkList),
              static_cast<IObject*>(&manager->getItems()));
    // The manager's children, as others iterate them, are its items.
    auto children = SharedPtr<Iterator>::adopt(manager->newIterator());
    EXPECT_EQ(children->next(), static_cast<Object*>(item));
    EXPECT_EQ(children->next(), nullptr);

    // This reference keeps the item alive after the manager lets go of it, so its back pointer can
    // still be read below.
    SharedPtr<TestItem> kept(item);
    server.remove();
    ASSERT_TRUE(tickUntil([&] { return manager->countItems() == 0; }));
    // The server went away by itself, so the item is closed once with the flag false: there is
    // nobody left to notify.
    EXPECT_EQ(manager->logOf(0).closes, std::vector<bool>{false});
    EXPECT_EQ(kept->getManager(), nullptr);
    EXPECT_EQ(recorder.count(NetworkPresentationManager::kItemRemoved), 1);
    EXPECT_EQ(propertyOf(*manager, "hasItems"), 0);
}

TEST_F(NetworkPresentation, ServerTheFactoryRefusesGetsNoItem)
{
    // createItem returns null for the type "VQE" and makes no log, so the mixer is the first and
    // only item although it registers second.
    LocalServer measurement("Room Analysis", "VQE");
    LocalServer mixer("Korvia R16/3", "AUD");
    ASSERT_TRUE(tickUntil([&] { return manager->countItems() == 1; }));
    // The count of 1 may be reached before the refused server has been handled. Five more ticks
    // give a wrong item time to appear.
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(manager->countItems(), 1);
    EXPECT_EQ(recorder.count(NetworkPresentationManager::kItemAdded), 1);
    EXPECT_EQ(manager->itemAt(0)->getDescription()->getServerId(), mixer.id);
}

TEST_F(NetworkPresentation, StoppingAManagerThatNeverStartedLeavesTheLibraryRunning)
{
    auto idle = makeShared<TestManager>(clock);
    // The idle manager shares the network library with the fixture's started one, so its stop()
    // must not stop the library.
    idle->stop();
    EXPECT_FALSE(idle->isStarted());
    LocalServer server("Korvia C16/14", "AUD");
    // Finding a new server proves that discovery still runs for the fixture's manager.
    EXPECT_TRUE(tickUntil([&] { return manager->countItems() == 1; }));
    EXPECT_EQ(idle->countItems(), 0);
}

TEST_F(NetworkPresentation, BusyItemStaysListedUntilTheFirstRetryAfterItsPanelAllows)
{
    // Set before the server is announced, because createItem copies the flag into the item when it
    // makes it.
    manager->busyItems = true;
    LocalServer server("Korvia C24/14", "AUD");
    ASSERT_TRUE(tickUntil([&] { return manager->countItems() == 1; }));
    // The reference outlives the item and growth of the list, because each log is a separate
    // allocation owned by the manager.
    ItemLog& log = manager->logOf(0);
    TestItem* item = manager->itemAt(0);
    server.remove();
    ASSERT_TRUE(tickUntil([&] { return !log.removalAsked.empty(); }));
    // The retry times are counted from the clock value at the first refusal, so the test does not
    // depend on how many ticks discovery took.
    const uint64 firstAsk = log.removalAsked[0];

    // One tick short of the retry: the item has not been asked again.
    advanceTo(firstAsk + 999);
    EXPECT_EQ(manager->countItems(), 1);
    EXPECT_EQ(log.removalAsked.size(), 1u);
    advanceTo(firstAsk + 1000);
    // The retry falls due at exactly 1000 ticks. The item refuses again, which sets the next retry
    // for 2000.
    EXPECT_EQ(log.removalAsked, (std::vector<uint64>{firstAsk, firstAsk + 1000}));
    EXPECT_EQ(manager->countItems(), 1);

    // Becoming removable triggers nothing by itself. At 1999 the item is still listed and
    // unclosed, and the retry at 2000 takes it out.
    item->removable = true;
    advanceTo(firstAsk + 1999);
    EXPECT_EQ(manager->countItems(), 1);
    EXPECT_TRUE(log.closes.empty());
    advanceTo(firstAsk + 2000);
    EXPECT_EQ(manager->countItems(), 0);
    EXPECT_EQ(log.closes, std::vector<bool>{false});
    // Destruction is checked after the queue is emptied, since a queued message may still hold the
    // item. From here on the item pointer must not be used.
    drain();
    EXPECT_TRUE(log.destroyed);
    // Nothing asks the item again once it is gone.
    advanceTo(firstAsk + 5000);
    // Three questions in all: at 0, 1000 and 2000 ticks after the first.
    EXPECT_EQ(log.removalAsked.size(), 3u);
}

// The retry holds the item, so neither stopping nor destroying the manager while one waits
// leaves an item or a back pointer behind.
TEST_F(NetworkPresentation, ItemWaitingForRemovalIsNeverLeftDangling)
{
    for (bool stopFirst : {true, false})
    {
        SCOPED_TRACE(stopFirst ? "stopped, then destroyed" : "destroyed while started");
        // The first round released the fixture's manager, so the second starts a fresh one.
        if (!manager)
        {
            manager = makeShared<TestManager>(clock);
            manager->start();
        }
        manager->busyItems = true;
        LocalServer server("Korvia C16/14", "AUD");
        ASSERT_TRUE(tickUntil([&] { return manager->countItems() == 1; }));
        ItemLog& log = manager->logOf(0);
        // Plays the part of a view that keeps the item longer than the manager lives.
        SharedPtr<TestItem> heldByAView(manager->itemAt(0));
        server.remove();
        ASSERT_TRUE(tickUntil([&] { return !log.removalAsked.empty(); }));

        // Done here because the manager is released below, and TearDown skips its own detaching
        // when there is no manager.
        manager->removeObserver(&recorder);
        if (stopFirst)
        {
            manager->stop();
            // stop() does not wait for the busy panel: it closes the item at once, with the flag
            // true this time, and without asking canRemove again.
            EXPECT_EQ(log.closes, std::vector<bool>{true});
            EXPECT_EQ(manager->countItems(), 0);
        }
        // The manager owns the logs. Moving the vector out keeps them alive past the reset, and
        // the log reference stays valid because only the pointers move.
        std::vector<std::unique_ptr<ItemLog>> logs = std::move(manager->logs);
        manager.reset();
        EXPECT_EQ(heldByAView->getManager(), nullptr);
        // Far enough for several retries of 1000 ticks; none of them may ask the item again.
        advanceTo(clock.now + 5000);
        EXPECT_EQ(log.removalAsked.size(), 1u);
        EXPECT_FALSE(log.destroyed);
        // The view's reference is the last one: the item goes exactly here, so no pending retry
        // still holds it.
        heldByAView.reset();
        EXPECT_TRUE(log.destroyed);
        // This round never called the manager's stop(), and TearDown will find no manager to stop,
        // so the library is stopped directly.
        if (!stopFirst)
            network->stop();
    }
}

struct ErrorCase
{
    int32 code;
    // Whether the code raises the error state and reaches the matching items.
    bool shown;
};

TEST_F(NetworkPresentation, ConnectivityErrorsMarkEveryMatchingItem)
{
    const ErrorCase cases[] = {{kErrorConnectivity, true}, {kErrorRefused, true}, {1001, false}};
    // An item matches by name and key together: the first two share "desk" and 7, while the third
    // has the same name but key 8.
    auto first = makeDescription(9001, "Stage Left/14", "desk", "fohpc", 7);
    auto second = makeDescription(9002, "Stage Right/14", "desk", "", 7);
    auto other = makeDescription(9003, "Monitor/14", "desk", "fohpc", 8);
    for (ServerDescription* description : {first.get(), second.get(), other.get()})
        announce(*manager, *description);
    drain();
    ASSERT_EQ(manager->countItems(), 3);
    for (const ErrorCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        manager->clearErrorState();
        // Clearing drops the error flag but keeps the text, so "earlier" stays as a marker that an
        // ignored code must leave untouched.
        manager->setError(String("earlier"));
        manager->clearErrorState();
        recorder.ids.clear();
        reportError(c.code, "desk", 7);
        EXPECT_EQ(manager->hasErrors(), c.shown);
        EXPECT_EQ(propertyOf(*manager, "hasErrors"), c.shown ? 1 : 0);
        // The text is built for the last matching item, whose host text is its name.
        EXPECT_EQ(manager->getErrorMessage(),
                  String(c.shown ? "Limited or no connectivity to \"Stage Right desk\"." : "earlier"));
        EXPECT_EQ(recorder.count(NetworkPresentationManager::kPropertyChanged), c.shown ? 2 : 0);
        const std::vector<int32> expected = c.shown ? std::vector<int32>{c.code} : std::vector<int32>{};
        EXPECT_EQ(manager->logOf(0).networkErrors.size(), c.shown ? 1u : 0u);
        EXPECT_EQ(manager->logOf(1).networkErrors, expected);
        EXPECT_TRUE(manager->logOf(2).networkErrors.empty());
        // The next case counts from empty logs. The third item's log needs no clearing, as it must
        // stay empty throughout.
        for (int i = 0; i < 2; ++i)
            manager->logOf(i).networkErrors.clear();
    }
    // An item whose host differs from its server's name shows both.
    reportError(kErrorConnectivity, "desk", 8);
    EXPECT_EQ(manager->getErrorMessage(), String("Limited or no connectivity to \"Monitor fohpc (desk)\"."));
}

TEST_F(NetworkPresentation, PeerTextsAreShownAsTheyCameAndNeverFormatted)
{
    // The texts hold both printf and numbered placeholders. A second pass through a formatter
    // would change them or read arguments that are not there.
    auto description = makeDescription(9100, "%(1)%s%n/%d", "%(2)%x", "%(1)%p", 3);
    announce(*manager, *description);
    drain();
    ASSERT_EQ(manager->countItems(), 1);
    EXPECT_EQ(paramText(*manager->itemAt(0), "name"), String("%(1)%s%n"));
    EXPECT_EQ(paramText(*manager->itemAt(0), "hostname"), String("%(1)%p (%(2)%x)"));
    reportError(kErrorRefused, "%(2)%x", 3);
    EXPECT_EQ(manager->getErrorMessage(),
              String("Limited or no connectivity to \"%(1)%s%n %(1)%p (%(2)%x)\"."));
}

TEST_F(NetworkPresentation, LibraryReportsAreEchoedWithTheirTextsUnformatted)
{
    DebugClearWarnings();
    // The format is expanded once: %d becomes 5 and %s becomes the last argument, whose own
    // placeholders stay as they are.
    QXReportMessage(0, "Server %d available: %s", 5, "%s%n %(1)");
    char warning[256] = {};
    ASSERT_EQ(DebugGetWarning(0, warning, sizeof(warning), nullptr), kResultOk);
    EXPECT_STREQ(warning, "QXNET:Server 5 available: %s%n %(1)");
}

TEST_F(NetworkPresentation, RescanAllClearsTheErrorStateButKeepsItsText)
{
    manager->setError(String("Limited or no connectivity to \"X\"."));
    // With kCheckOnly the command is only asked about: it answers true and the error state stays
    // set.
    CommandMsg check{CString("Network"), CString("Rescan All"), nullptr, CommandMsg::kCheckOnly};
    EXPECT_TRUE(manager->checkCommandCategory(check));
    EXPECT_TRUE(manager->interpretCommand(check));
    EXPECT_TRUE(manager->hasErrors());
    CommandMsg rescan{CString("Network"), CString("Rescan All"), nullptr, 0};
    EXPECT_TRUE(manager->interpretCommand(rescan));
    EXPECT_FALSE(manager->hasErrors());
    EXPECT_EQ(manager->getErrorMessage(), String("Limited or no connectivity to \"X\"."));

    // Checked but not run, so no errors are simulated here.
    CommandMsg simulate{CString("Network"), CString("Simulate Errors"), nullptr, CommandMsg::kCheckOnly};
    EXPECT_TRUE(manager->interpretCommand(simulate));
    CommandMsg otherCategory{CString("File"), CString("Rescan All"), nullptr, 0};
    EXPECT_FALSE(manager->checkCommandCategory(otherCategory));
    // A known category is not enough: the name is judged by interpretCommand, which returns false
    // for one it does not handle.
    CommandMsg unknown{CString("Network"), CString("Open Recent"), nullptr, 0};
    EXPECT_FALSE(manager->interpretCommand(unknown));
}

} // namespace
