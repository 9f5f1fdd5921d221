// NetworkEventListModel: the monitor's event list. The device network library's threads hand it
// captured packets (push, after accept said the packet's kind passes the filters); the GUI
// tick takes them (flush) into rows of the eight columns: time, host, direction, connection
// kind, type, size, handler and body, the body being the row's title.
//
// A busy console sends thousands of packets a second and a view shows a few dozen rows, so a
// row keeps its small packet and is formatted when it is first reached (resolveItem, getItemAt:
// drawn, selected, copied or read), most rows leaving the list unread. A packet with a body or
// a large record is formatted at once instead, so that no body and no more than
// kMaxLazyRecordBytes a row stay held.
//
// Both ends are bounded: the queue between the threads keeps the newest kMaxQueuedEvents
// holding at most kMaxQueuedBodyBytes of copied message bodies (older ones are dropped and
// counted, and the next flush adds one row "N packets dropped" for them), and the list keeps
// the newest kMaxRows rows. A body is decoded once, when its row is made, and freed with its
// event right after; a row's packet is freed once the row is formatted.
//
// push, accept, setFlags and countDropped may be called on any thread; everything else on the
// GUI thread. The monitor owns the model.
#pragma once

#include "Plugins/qxnetmonitor/monitor/networkevent.h"
#include "Plugins/qxnetmonitor/monitor/packettext.h"
#include "framework/components/gui/listviewmodel.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace Vantorin::QX
{

class NetworkEventListModel : public Zyk::ListViewModel
{
public:
    enum Flags : uint32
    {
        kAutoScroll = 1 << 0,
        kShowDiscovery = 1 << 1,
        kShowKeepAlive = 1 << 2,
        kShowMeters = 1 << 3,
        kShowTimecode = 1 << 4,
        kShowMulticast = 1 << 5,
    };
    static constexpr uint32 kDefaultFlags = kAutoScroll | kShowMeters | kShowTimecode;
    static constexpr std::size_t kMaxQueuedEvents = 10000;
    static constexpr std::size_t kMaxQueuedBodyBytes = std::size_t(64) << 20;
    static constexpr Zyk::int32 kMaxRows = 10000;
    // A record up to this size waits in its row until the row is reached.
    static constexpr std::size_t kMaxLazyRecordBytes = 1024;

    NetworkEventListModel();
    ~NetworkEventListModel() override;

    void setFlag(uint32 flag, bool state);
    uint32 getFlags() const { return flags.load(std::memory_order_relaxed); }

    // Whether a packet of the code on the connection kind passes the filters.
    bool accept(int32 kind, uint32 code) const;
    // Queues the event; the oldest queued ones go while the queue holds too many events or
    // too many body bytes.
    void push(std::unique_ptr<NetworkEvent> event);
    // Events dropped from a full queue since the last reset.
    Zyk::uint64 countDropped() const { return dropped.load(std::memory_order_relaxed); }

    // Turns the queued events into rows, after one row for the events dropped since the last
    // flush (the oldest rows going past kMaxRows); "changed" and, with autoscroll and a view,
    // the last row made visible, when any was added. The number of rows added.
    Zyk::int32 flush(PacketText::Services& services);
    // Empties the list and the queue and zeroes the dropped count; "changed".
    void clear();

    // The row at the position, formatted; null outside the list. Hides the base's getItemAt so
    // that every row read from this list shows its texts.
    Zyk::ListViewItem* getItemAt(Zyk::int32 position);
    // Formats the rows still waiting and forgets the services, which may go away after this
    // (the monitor's own do, with the monitor), while a view may still hold the list.
    void releaseServices();

    // The row of an event, formatted.
    static Zyk::ListViewItem* makeRow(const NetworkEvent& event, PacketText::Services& services);

    // IItemModel: the views reach rows here; each is formatted on its first reach.
    Zyk::ListViewItem* resolveItem(const Zyk::ItemIndex& index) override;

private:
    std::atomic<uint32> flags{kDefaultFlags};
    std::mutex queueLock; // guards queue and queuedBodyBytes
    std::deque<std::unique_ptr<NetworkEvent>> queue;
    std::size_t queuedBodyBytes = 0;
    std::atomic<Zyk::uint64> dropped{0};
    std::atomic<Zyk::uint64> droppedSinceFlush{0};
    PacketText::Services* services = nullptr; // the last flush's; GUI thread

    // Empties the queue into the result.
    std::deque<std::unique_ptr<NetworkEvent>> takeAll();
    Zyk::ListViewItem* formatted(Zyk::ListViewItem* row);
};

} // namespace Vantorin::QX
