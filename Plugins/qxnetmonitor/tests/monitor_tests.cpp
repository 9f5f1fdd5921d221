// The activity monitor over a stand-in for the library's activity manager: its filters, the
// host filter, the counters, Reset, being switched on and off, the bounds of its queue and
// list (in events and in copied bytes), and packets arriving from several threads while the
// GUI ticks.
#include "Plugins/qxnetmonitor/monitor/networkactivitymonitor.h"
#include "Plugins/qxnetmonitor/monitor/packettextservices.h"
#include "Plugins/qxnetmonitor/tests/packetbuilders.h"
#include "framework/components/gui/listviewmodel.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;
using namespace Zyk;

namespace
{

// Holds statistics and listeners but forwards no packets: the tests call packetSent and
// packetReceived on the monitor themselves, so this class only shows whether the monitor
// registers, unregisters and resets.
class FakeActivityManager final : public INetworkActivityManager
{
public:
    NetworkStatistics statistics;
    std::vector<INetworkActivityListener*> listeners;
    int resets = 0;

    // Hands out the live member, so numbers a test writes into statistics are seen through the
    // same pointer without another call.
    const NetworkStatistics* getStatistics() override { return &statistics; }
    void reset() override
    {
        // Assigns over the member in place, so a pointer handed out earlier stays valid and reads
        // the cleared counters.
        statistics = NetworkStatistics();
        resets++;
    }
    tresult addListener(INetworkActivityListener* listener) override
    {
        // Duplicates are kept, so a monitor that registered twice would show up as a list of two.
        listeners.push_back(listener);
        return kResultOk;
    }
    tresult removeListener(INetworkActivityListener* listener) override
    {
        // Drops every entry equal to the listener; one that was never added changes nothing and
        // still gets kResultOk.
        listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
        return kResultOk;
    }
};

std::string detail(ListViewItem& row, const char* column)
{
    Variant value;
    if (!row.getDetail(value, CString(column)))
        return "<none>";
    return value.asString().toUtf8();
}

// The manager is declared before the monitor that gets its address: members are destroyed in
// reverse order, so the monitor's reference goes while the manager still exists. Each test gets a
// fixture of its own, so no rows, filters or hosts carry over.
class MonitorTest : public ::testing::Test
{
protected:
    FakeActivityManager manager;
    SharedPtr<NetworkActivityMonitor> monitor = makeShared<NetworkActivityMonitor>(&manager);

    void SetUp() override { monitor->setEnabled(true); }
    void TearDown() override { monitor->setEnabled(false); }

    // Delivers a record as if the library had called, by default as a server session from one
    // fixed host. Rows are looked at only after monitor->update(), which the tests call themselves
    // in place of the GUI's timer.
    void receive(const std::vector<uint8>& record, int32 kind = kConnectionServer,
                 const char* host = "10.0.0.5")
    {
        monitor->packetReceived(kind, reinterpret_cast<const Packet*>(record.data()), int32(record.size()),
                                host);
    }
    // The assertion ends only this helper, not the calling test; it reports an unknown name with
    // its text before the pointer is used.
    void set(const char* parameter, int32 value)
    {
        IParameter* found = monitor->findParameter(CString(parameter));
        ASSERT_NE(found, nullptr) << parameter;
        found->setValue(Variant(value), true);
    }
    int32 rows() { return monitor->getEventList().countItems(); }
    // The name must be one the monitor has, because the lookup's result goes straight to getValue.
    std::string text(const char* parameter)
    {
        Variant value;
        monitor->findParameter(CString(parameter))->getValue(value);
        return value.asString().toUtf8();
    }
};

} // namespace

// Each case sends one record with a chosen connection kind and code, then expects one row or none.
// The table pins how the filters combine: a discovery packet on the multicast kind needs both the
// Multicast and the Discovery box, while meters on a server session need no box beyond the
// defaults.
TEST_F(MonitorTest, FiltersListPacketsByConnectionKindAndCode)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> checked; // filters switched on beside the defaults
        int32 kind;
        uint32 code;
        bool listed;
    } cases[] = {
        {"parameters on the multicast kind", {}, kConnectionDiscovery, kParamValue, false},
        {"multicast meters", {}, kConnectionDiscovery, kMeter8, false},
        {"multicast meters with Multicast", {"showMulticastEvents"}, kConnectionDiscovery, kMeter8, true},
        {"meters on a server session", {}, kConnectionServer, kMeter8, true},
        {"16-bit meters from the FireWire", {}, kConnectionExternal, kMeter16, true},
        {"time code", {}, kConnectionClient, kTimecode, true},
        {"keep-alive", {}, kConnectionClient, kKeepAlive, false},
        {"keep-alive with KeepAlive", {"showKeepAliveEvents"}, kConnectionClient, kKeepAlive, true},
        {"discovery with Multicast",
         {"showMulticastEvents"},
         kConnectionDiscovery,
         kDiscoveryAnnounce,
         false},
        {"discovery with Discovery",
         {"showDiscoveryEvents"},
         kConnectionDiscovery,
         kDiscoveryAnnounce,
         false},
        {"discovery with both",
         {"showMulticastEvents", "showDiscoveryEvents"},
         kConnectionDiscovery,
         kDiscoveryGone,
         true},
        {"messages", {}, kConnectionClient, kJsonMessage, true},
        {"unknown codes", {}, kConnectionServer, PacketCode("XY"), true},
    };
    for (const Case& test : cases)
    {
        // Puts the case's name into any failure message, since all cases share the same
        // expectation line.
        SCOPED_TRACE(test.what);
        // Emptying the list and clearing the three optional filters first makes the row count
        // speak for this case alone, whatever the case before had checked.
        monitor->reset();
        for (const char* filter : {"showMulticastEvents", "showDiscoveryEvents", "showKeepAliveEvents"})
            set(filter, 0);
        for (const char* filter : test.checked)
            set(filter, 1);
        receive(rawRecord(test.code, 16), test.kind);
        monitor->update();
        EXPECT_EQ(rows(), test.listed ? 1 : 0);
    }
    // Switching meters off hides them again.
    monitor->reset();
    set("showMeterEvents", 0);
    // The same code on the same kind was listed in the table above, so an empty list here comes
    // from the meter filter and nothing else.
    receive(rawRecord(kMeter8, 76));
    monitor->update();
    EXPECT_EQ(rows(), 0);
}

// Two packets cover the opposite ends: one sent with a host and both ids, one received without any
// host.
TEST_F(MonitorTest, RowsShowTheEightColumns)
{
    // The record is a temporary that dies at the end of this statement, while its row is made at
    // the later update(); the texts can therefore only come from a copy taken during the call.
    monitor->packetSent(kConnectionClient,
                        reinterpret_cast<const Packet*>(paramValue("line/ch1/volume", 0.75f, 3, 7).data()),
                        156, "studio.local");
    std::vector<uint8> meter = meters(false, FourCC("fdrs"), {255});
    // A null host is allowed and must give an empty ip text, not a missing column.
    receive(meter, kConnectionExternal, nullptr);
    monitor->update();
    ASSERT_EQ(rows(), 2);
    ListViewItem& sent = *monitor->getEventList().getItemAt(0);
    EXPECT_EQ(sent.getTitle().toUtf8(), "line/ch1/volume 0.750");
    EXPECT_EQ(detail(sent, "ip"), "studio.local");
    EXPECT_EQ(detail(sent, "dir"), "OUT");
    EXPECT_EQ(detail(sent, "counter"), "Client");
    EXPECT_EQ(detail(sent, "type"), "ParamValue");
    EXPECT_EQ(detail(sent, "size"), "156");
    // The destination id 7 is not 0, so it follows the source id 3.
    EXPECT_EQ(detail(sent, "handler"), "3 > 7");
    EXPECT_FALSE(detail(sent, "time").empty());
    ListViewItem& received = *monitor->getEventList().getItemAt(1);
    EXPECT_EQ(detail(received, "ip"), "");
    EXPECT_EQ(detail(received, "dir"), "IN");
    EXPECT_EQ(detail(received, "counter"), "Ext");
    EXPECT_EQ(detail(received, "type"), "Meter8");

    IColumnHeaderList* columns = monitor->getEventList().getColumnHeaders();
    ASSERT_NE(columns, nullptr);
    // The ids are compared by position, so the order of the columns is pinned as well as their
    // names. The count is asserted first to keep the loop within this vector.
    const std::vector<std::string> ids{"time", "ip", "dir", "counter", "type", "size", "handler", "title"};
    ASSERT_EQ(columns->countColumns(), int32(ids.size()));
    for (int32 i = 0; i < columns->countColumns(); ++i)
        EXPECT_EQ(columns->getColumnID(i), ids[size_t(i)]);
}

TEST_F(MonitorTest, UncheckedHostsPacketsDisappearWhileTheHostStaysListedOnce)
{
    const std::vector<uint8> packet = paramValue("line/ch1/volume", 0.5f);
    receive(packet, kConnectionServer, "10.0.0.5");
    receive(packet, kConnectionServer, "10.0.0.6");
    monitor->update();
    HostFilterListModel& hosts = monitor->getHostFilter();
    ASSERT_EQ(hosts.countItems(), 2);
    EXPECT_EQ(hosts.getItemAt(0)->getTitle().toUtf8(), "10.0.0.5");
    EXPECT_TRUE(hosts.getItemAt(0)->isChecked());
    EXPECT_EQ(rows(), 2);

    // The user clears the first host's box.
    ColumnClick click{};
    // A click on column 0 of a host's row flips its box; the first click clears it, because new
    // hosts start checked.
    ASSERT_TRUE(hosts.onColumnClick(ItemIndex::fromRow(0), 0, click));
    EXPECT_FALSE(hosts.getItemAt(0)->isChecked());

    receive(packet, kConnectionServer, "10.0.0.5");
    receive(packet, kConnectionServer, "10.0.0.6");
    monitor->update();
    // Two rows from before the click and one from the second host. Clearing a box holds back later
    // packets but leaves the rows already listed.
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(detail(*monitor->getEventList().getItemAt(2), "ip"), "10.0.0.6");
    // Hosts and items agree here; they differ by one once hosts beyond the cap add a summary row.
    EXPECT_EQ(hosts.countHosts(), 2);
    EXPECT_EQ(hosts.countItems(), 2);
}

// A box changed in the middle of one host's run of packets counts from the next packet on, either
// way, and each list answers for its own boxes.
TEST_F(MonitorTest, ABoxChangedInTheMiddleOfOneHostsRunCountsFromTheNextPacket)
{
    const std::vector<uint8> packet = paramValue("line/ch1/volume", 0.5f);
    receive(packet, kConnectionServer, "10.0.0.5");
    receive(packet, kConnectionServer, "10.0.0.5");
    monitor->update();
    HostFilterListModel& hosts = monitor->getHostFilter();
    ASSERT_EQ(hosts.countItems(), 1);
    EXPECT_EQ(rows(), 2);

    ColumnClick click{};
    ASSERT_TRUE(hosts.onColumnClick(ItemIndex::fromRow(0), 0, click));
    receive(packet, kConnectionServer, "10.0.0.5");
    monitor->update();
    // The host's two earlier packets were admitted, so an answer remembered from them without
    // regard to the click would give 3 here.
    EXPECT_EQ(rows(), 2);

    ASSERT_TRUE(hosts.onColumnClick(ItemIndex::fromRow(0), 0, click));
    receive(packet, kConnectionServer, "10.0.0.5");
    monitor->update();
    // Only the packet after the second click is added; the one that came while the box was clear
    // is not brought back.
    EXPECT_EQ(rows(), 3);

    // Another list has answers of its own for the same host.
    ASSERT_TRUE(hosts.onColumnClick(ItemIndex::fromRow(0), 0, click));
    // The box is clear again, and the first list is asked both before and after the second one. An
    // answer remembered across lists would show either in the second list's reply or in the last
    // check.
    EXPECT_FALSE(hosts.admits("10.0.0.5"));
    auto other = makeShared<HostFilterListModel>();
    EXPECT_TRUE(other->admits("10.0.0.5"));
    EXPECT_FALSE(hosts.admits("10.0.0.5"));
}

TEST_F(MonitorTest, AHundredThousandSendersLeaveTheHostListAtItsCapAndAnUncheckedHostFiltered)
{
    constexpr int kSenders = 100000;
    constexpr int kCap = int(HostFilterListModel::kMaxListedHosts);
    // Gives every sender a different text: 99999 ends in 390 and 159. The third number may pass
    // 255, which does no harm because hosts are compared as text here.
    auto host = [](int i) { return "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256); };
    const std::vector<uint8> packet = paramValue("line/ch1/volume", 0.5f);
    HostFilterListModel& hosts = monitor->getHostFilter();
    // Ten listed packets give ten rows, and the update brings in the hosts so that the fifth has a
    // row to click.
    for (int i = 0; i < 10; ++i)
        receive(packet, kConnectionServer, host(i).c_str());
    monitor->update();
    // The user clears the box of the fifth host.
    ColumnClick click{};
    ASSERT_TRUE(hosts.onColumnClick(ItemIndex::fromRow(4), 0, click));

    // Keep-alives (left out of the event list) from every other sender, the ticks going on.
    const std::vector<uint8> keepAlive = rawRecord(kKeepAlive, sizeof(Packet));
    for (int i = 10; i < kSenders; ++i)
    {
        receive(keepAlive, kConnectionServer, host(i).c_str());
        // Spreads the new hosts over 99 updates in the loop and one after it, so the cap has to
        // hold across ticks and not just within one.
        if (i % 1000 == 0)
            monitor->update();
    }
    monitor->update();
    EXPECT_EQ(hosts.countHosts(), kCap);
    // The cap's worth of hosts fills rows 0 to kCap - 1, and one summary row follows at index
    // kCap. It counts the senders without a row of their own, kSenders - kCap.
    ASSERT_EQ(hosts.countItems(), kCap + 1);
    EXPECT_EQ(hosts.getItemAt(kCap - 1)->getTitle().toUtf8(), host(kCap - 1));
    EXPECT_EQ(hosts.getItemAt(kCap)->getTitle().toUtf8(), std::to_string(kSenders - kCap) + " more hosts");
    // The flood must not push out or renew a listed host, since that would lose the user's cleared
    // box.
    EXPECT_FALSE(hosts.getItemAt(4)->isChecked());

    // The unchecked host stays filtered; a listed host and one past the cap are listed.
    const int32 before = rows();
    receive(packet, kConnectionServer, host(4).c_str());
    receive(packet, kConnectionServer, host(5).c_str());
    receive(packet, kConnectionServer, host(kSenders - 1).c_str());
    monitor->update();
    // Three packets, two rows: the fifth host is held back, the sixth passes by its checked box,
    // and the last sender passes although it has no box at all.
    ASSERT_EQ(rows(), before + 2);
    NetworkEventListModel& list = monitor->getEventList();
    EXPECT_EQ(detail(*list.getItemAt(rows() - 2), "ip"), host(5));
    EXPECT_EQ(detail(*list.getItemAt(rows() - 1), "ip"), host(kSenders - 1));
    EXPECT_EQ(hosts.countItems(), kCap + 1) << "seen hosts are not counted again";
    EXPECT_EQ(hosts.getItemAt(kCap)->getTitle().toUtf8(), std::to_string(kSenders - kCap) + " more hosts");
}

TEST_F(MonitorTest, LongHostNamesAreCutTo31Characters)
{
    // Longer than the 31 characters a row shows, so the name has to be cut while its packet is
    // still listed.
    const std::string host(40, 'h');
    receive(paramValue("line/ch1/volume", 0.5f), kConnectionServer, host.c_str());
    monitor->update();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(detail(*monitor->getEventList().getItemAt(0), "ip"), std::string(31, 'h'));
}

ZYK_BEGIN_GCC12_STRING_BUILDING
TEST_F(MonitorTest, CountersShowTheLibrarysStatisticsAndResetZeroesThem)
{
    // Every kind and counter gets a number of its own, so a mix-up of direction, unit or kind
    // cannot pass unnoticed: kind 2 has 102, 202, 3002 and 4002.
    for (int kind = 0; kind < kConnectionKinds; ++kind)
    {
        NetworkStatistics::Counters& c = manager.statistics.kinds[kind];
        c.bytesReceived = 100 + kind;
        c.bytesSent = 200 + kind;
        c.eventsReceived = 3000 + kind;
        c.eventsSent = 4000 + kind;
    }
    receive(paramValue("line/ch1/volume", 0.5f));
    monitor->update();
    for (int kind = 0; kind < kConnectionKinds; ++kind)
    {
        SCOPED_TRACE(kind);
        const std::string index = "[" + std::to_string(kind) + "]";
        EXPECT_EQ(text(("@bytesReceived" + index).c_str()), std::to_string(100 + kind) + " Bytes");
        EXPECT_EQ(text(("@bytesSend" + index).c_str()), std::to_string(200 + kind) + " Bytes");
        EXPECT_EQ(text(("@numEventsReceived" + index).c_str()), std::to_string(3000 + kind));
        EXPECT_EQ(text(("@numEventsSend" + index).c_str()), std::to_string(4000 + kind));
        // Tags run in groups of four per kind, with events received at offset 2. For kind 3 that
        // is kCountersBase + 14.
        EXPECT_EQ(monitor->getParameterByTag(NetworkActivityMonitor::kCountersBase + 4 * kind + 2),
                  monitor->findParameter(CString(("@numEventsReceived" + index).c_str())));
    }
    EXPECT_EQ(rows(), 1);

    set("resetActivity", 1);
    // One write to the parameter must reach the manager exactly once and also empty the monitor's
    // own list.
    EXPECT_EQ(manager.resets, 1);
    EXPECT_EQ(rows(), 0);
    // No update() has run since the reset, so the reset itself has to refresh the counter texts.
    EXPECT_EQ(text("@bytesReceived[2]"), "0 Bytes");
    EXPECT_EQ(text("@numEventsSend[3]"), "0");
}
ZYK_END_GCC12_STRING_BUILDING

TEST_F(MonitorTest, EnabledByANonZeroNumberAndDisablingEmptiesTheList)
{
    // SetUp has switched the monitor on, which must have registered it exactly once.
    EXPECT_EQ(manager.listeners.size(), 1u);
    receive(paramValue("line/ch1/volume", 0.5f));
    monitor->update();
    EXPECT_EQ(rows(), 1);

    // Switching off takes effect within the call: the listener is gone and the list is empty
    // without another update().
    EXPECT_TRUE(monitor->setProperty(CString("enabled"), Variant(0.0)));
    EXPECT_FALSE(monitor->isEnabled());
    EXPECT_TRUE(manager.listeners.empty());
    EXPECT_EQ(rows(), 0);

    EXPECT_TRUE(monitor->setProperty(CString("enabled"), Variant(2.5)));
    EXPECT_TRUE(monitor->isEnabled());
    // Text is not a number, even when it reads "1": the property is still accepted, but the
    // monitor goes off.
    EXPECT_TRUE(monitor->setProperty(CString("enabled"), Variant(String("1"))));
    EXPECT_FALSE(monitor->isEnabled());
    EXPECT_TRUE(monitor->setProperty(CString("enabled"), Variant(int32(1))));
    EXPECT_TRUE(monitor->isEnabled());
}

// Rows are formatted when first reached, so a view that reads them through the item model (as
// the list view draws and selects) sees the texts getItemAt shows, whichever it reaches first.
TEST_F(MonitorTest, RowsReachedThroughTheItemModelShowTheirTexts)
{
    for (const char* path : {"line/ch1/volume", "line/ch2/volume", "line/ch3/volume"})
        receive(paramValue(path, 0.5f));
    monitor->update();
    IItemModel& model = monitor->getEventList();
    ASSERT_EQ(model.countFlatItems(), 3);
    // Row 2 comes before row 0, and row 1 is left for later, so no row can rely on a neighbour
    // having been formatted first.
    for (int32 row : {2, 0})
    {
        String title;
        ASSERT_TRUE(model.getItemTitle(title, ItemIndex::fromRow(row)));
        // Rows count from 0 and the paths from 1, so row 2 shows "line/ch3/volume".
        EXPECT_EQ(title.toUtf8(), "line/ch" + std::to_string(row + 1) + "/volume 0.500");
    }
    String title;
    ASSERT_TRUE(model.getItemTitle(title, ItemIndex::fromRow(1)));
    EXPECT_EQ(title.toUtf8(), "line/ch2/volume 0.500");
    EXPECT_EQ(detail(*monitor->getEventList().getItemAt(1), "ip"), "10.0.0.5");
    EXPECT_EQ(monitor->getEventList().getItemAt(2)->getTitle().toUtf8(), "line/ch3/volume 0.500");
}

TEST_F(MonitorTest, HundredThousandPacketsLeaveTheNewestTenThousandRows)
{
    // No tick runs in between, so the limit has to be kept while packets arrive and not only when
    // rows are made.
    for (int i = 0; i < 100000; ++i)
        receive(paramValue(("line/ch" + std::to_string(i)).c_str(), 0.5f));
    monitor->update();
    NetworkEventListModel& list = monitor->getEventList();
    ASSERT_EQ(rows(), 10000);
    // The oldest go first: of packets 0 to 99999 the last 10000 start at 90000, and the other
    // 90000 are counted as dropped.
    EXPECT_EQ(list.getItemAt(0)->getTitle().toUtf8(), "line/ch90000 0.500");
    EXPECT_EQ(list.getItemAt(9999)->getTitle().toUtf8(), "line/ch99999 0.500");
    EXPECT_EQ(text("droppedEvents"), "90000");

    // Rows made at earlier ticks go first.
    for (int i = 0; i < 4000; ++i)
        receive(paramValue(("aux/ch" + std::to_string(i)).c_str(), 0.5f));
    monitor->update();
    ASSERT_EQ(rows(), 10000);
    // The 4000 new rows push out ch90000 to ch93999, leaving 6000 old rows ahead of them.
    EXPECT_EQ(list.getItemAt(0)->getTitle().toUtf8(), "line/ch94000 0.500");
    EXPECT_EQ(list.getItemAt(9999)->getTitle().toUtf8(), "aux/ch3999 0.500");
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Declared by hand under the same condition as its use in heapInUse; C linkage makes the name
// match the sanitizer runtime's.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{

// The bytes the program's heap holds now (the sanitizers keep their own account).
size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // In glibc's figures uordblks leaves out blocks that malloc maps directly, which hblkhd holds.
    // Megabyte bodies can land there, so both are needed.
    return info.uordblks + info.hblkhd;
#endif
}

// The monitor's own services, counting the message bodies they read.
class CountingServices final : public PacketText::Services
{
public:
    // Counts calls, not successes: a body that turns out to be no message counts too.
    int messagesRead = 0;

    void appendColor(String& text, uint32 color) override { real.appendColor(text, color); }
    bool readMessage(const std::vector<uint8>& body, bool compressed, String& id, String& url) override
    {
        messagesRead++;
        return real.readMessage(body, compressed, id, url);
    }

private:
    // Does the actual work, so the rows under test carry the same texts as with the monitor's
    // usual services.
    PacketTextServices real;
};

} // namespace

// Queue limits are counted in copied bytes as well as in events. Far fewer packets than the event
// limit are sent here, so whatever is dropped is dropped for its size.
TEST(MonitorQueueTest, MegabyteMessagesKeepTheQueueUnderItsByteCapCountTheDroppedAndAreReadOnce)
{
    // Four times what the queue holds: enough to show the cap and the drop count, while each
    // message copies a megabyte (3000 of them took two minutes under ThreadSanitizer).
    constexpr int kMessages = 256;
    constexpr size_t kBodyBytes = NetworkEvent::kMaxBodyBytes;
    // The number of full-size bodies that fit under the byte cap. Were it 64, the 256 messages
    // would leave 192 dropped.
    constexpr size_t kQueued = NetworkEventListModel::kMaxQueuedBodyBytes / kBodyBytes;
    // Stops the build if the cap ever grows so far that nothing would be dropped and the test
    // would prove nothing.
    static_assert(kMessages > int(kQueued));
    // Room for the one event being captured and the list's own housekeeping.
    constexpr size_t kSlack = 8 * kBodyBytes;
    FakeActivityManager manager;
    CountingServices services;
    // Manager and services are both passed by address and declared earlier, so they outlive the
    // monitor.
    auto monitor = makeShared<NetworkActivityMonitor>(&manager, &services);
    monitor->setEnabled(true);

    std::string body = "{\"id\":\"Big\",\"url\":\"/line/ch1\",\"pad\":\"";
    // Pads to exactly the largest body: the 2 leaves room for the closing quote and brace, so the
    // text stays valid JSON.
    body += std::string(kBodyBytes - body.size() - 2, 'p') + "\"}";
    ASSERT_EQ(body.size(), kBodyBytes);
    BodyPacket packet;
    packet.init(false, body.data(), uint32(body.size()));
    // Measured after the body and packet were built, so that their own memory does not count
    // against the queue.
    const size_t before = heapInUse();
    size_t most = 0;
    for (int i = 0; i < kMessages; ++i)
    {
        monitor->packetReceived(kConnectionServer, &packet, int32(kBodyPacketWireSize + body.size()),
                                "10.0.0.5");
        // The smaller of the two is subtracted so that the unsigned result cannot wrap: with 8
        // before and 5 now it is 5 - 5 = 0. The peak is kept, since a brief overshoot counts as
        // well.
        most = std::max(most, heapInUse() - std::min(before, heapInUse()));
    }
    EXPECT_LE(most, NetworkEventListModel::kMaxQueuedBodyBytes + kSlack);

    monitor->update();
    NetworkEventListModel& list = monitor->getEventList();
    // One row more than the queued messages: a notice of the dropped ones, placed ahead of the
    // survivors because those packets were older.
    ASSERT_EQ(list.countItems(), int32(kQueued + 1));
    EXPECT_EQ(list.getItemAt(0)->getTitle().toUtf8(),
              std::to_string(kMessages - kQueued) + " packets dropped");
    EXPECT_EQ(detail(*list.getItemAt(1), "type"), "Message");
    // Bodies are read only for the messages that survived; the dropped ones cost no parsing.
    EXPECT_EQ(services.messagesRead, int(kQueued));
    // The rows keep their texts, not the bodies.
    EXPECT_LT(heapInUse() - std::min(before, heapInUse()), kSlack);

    // The next tick reads no body again and has nothing dropped to tell.
    monitor->update();
    EXPECT_EQ(services.messagesRead, int(kQueued));
    EXPECT_EQ(list.countItems(), int32(kQueued + 1));
    // There is no fixture here to switch the monitor off, so the test does it while the manager
    // still exists.
    monitor->setEnabled(false);
}

// Four senders deliver packets while this thread plays the GUI, so capturing and row making
// overlap. The final counts must come out the same however the threads interleave.
TEST_F(MonitorTest, PacketsFromSeveralThreadsWhileTheGuiTicks)
{
    constexpr int kThreads = 4;
    constexpr int kPackets = 5000;
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    // The thread number is captured by value because the loop changes it while threads start.
    // Everything else is captured by reference, which holds because the senders are joined before
    // those locals go.
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back(
            [&, t]
            {
                const std::string host = "10.0.0." + std::to_string(t);
                const std::vector<uint8> packet = paramValue("line/ch1/volume", 0.5f);
                for (int i = 0; i < kPackets; ++i)
                    monitor->packetReceived(kConnectionServer, reinterpret_cast<const Packet*>(packet.data()),
                                            int32(packet.size()), host.c_str());
                // Counted after the sender's last packet, so once all four are in, nothing more
                // can arrive.
                finished++;
            });
    // Ticks without a pause to make the updates collide with arriving packets as often as
    // possible.
    while (finished.load() < kThreads)
        monitor->update();
    for (std::thread& sender : senders)
        sender.join();
    // Collects what arrived after the loop's last tick.
    monitor->update();
    // 20000 packets were sent, twice what the list holds, so it ends up full whether the surplus
    // was dropped in the queue or from the list.
    EXPECT_EQ(rows(), 10000);
    EXPECT_EQ(monitor->getHostFilter().countItems(), kThreads);
}
