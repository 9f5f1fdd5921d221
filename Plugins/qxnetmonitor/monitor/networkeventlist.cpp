/*
 * Carries captured packets from the network threads to the rows of the list. push appends to a
 * queue under queueLock; flush, on the GUI thread, swaps the whole queue out and makes a row of
 * each event, either finished or as a PendingRow. A pending row gets its texts when getItemAt or
 * resolveItem first reaches it, with the services the last flush left behind. So releaseServices
 * has to run before those services go away, and no flush may use them afterwards.
 */
#include "Plugins/qxnetmonitor/monitor/networkeventlist.h"

#include "framework/core/archives/attributes.h"
#include "platform/qxnet/qxnet.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

#include <iterator>
#include <optional>
#include <vector>

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

struct Column
{
    int32 width;
    const char* title;
    const char* id;
};

constexpr Column kColumns[] = {
    {70, "Time", "time"}, {90, "IP", "ip"},     {30, "Dir.", "dir"},        {40, "Con.", "counter"},
    {80, "Type", "type"}, {40, "Size", "size"}, {60, "Handler", "handler"}, {1000, "Body", "title"},
};

constexpr const char* kConnectionTexts[] = {"Multi", "Server", "Client", "Ext"};

bool isDiscovery(uint32 code)
{
    return code == kDiscoveryAnnounce || code == kDiscoveryListing || code == kDiscoveryQuery ||
           code == kDiscoveryGone;
}

void setDetail(ListViewItem& row, const char* column, const String& text)
{
    row.getDetails().setAttribute(CString(column), Variant(text), 0);
}

// The attribute names are ids from kColumns; the body goes into the title, the id of the last
// column. A kind outside kConnectionTexts shows as its number.
void fillRow(ListViewItem& row, const NetworkEvent& event, PacketText::Services& services)
{
    row.setTitle(PacketText::getBodyText(event, services));
    String time;
    time.appendIntValue(event.time);
    setDetail(row, "time", time);
    String host;
    PacketText::appendText(host, event.host);
    setDetail(row, "ip", host);
    setDetail(row, "dir", String(event.direction == NetworkEvent::kReceived ? "IN" : "OUT"));
    const bool knownKind = event.kind >= 0 && event.kind < int32(std::size(kConnectionTexts));
    String connection;
    if (knownKind)
        connection = String(kConnectionTexts[event.kind]);
    else
        connection.appendIntValue(event.kind);
    setDetail(row, "counter", connection);
    setDetail(row, "type", PacketText::getTypeName(event.getCode()));
    String size;
    size.appendIntValue(event.size);
    setDetail(row, "size", size);
    setDetail(row, "handler", PacketText::getHandlerText(event));
}

// A row whose texts are not made yet: it holds its packet until the list formats it. The event
// is kept in the row itself, so that dropping an unread row reaches one block less.
class PendingRow final : public ListViewItem
{
public:
    explicit PendingRow(NetworkEvent&& event) : event(std::move(event)) {}

    // Fills the texts once and frees the packet.
    void format(PacketText::Services& services)
    {
        // An empty event means that the texts are already made, so a second reach does no more
        // work.
        if (!event)
            return;
        fillRow(*this, *event, services);
        event.reset();
    }

private:
    std::optional<NetworkEvent> event;
};

// A message whose body was not copied has an empty body and a short record, so it may wait too.
bool formatsLater(const NetworkEvent& event)
{
    return event.body.empty() && event.record.size() <= NetworkEventListModel::kMaxLazyRecordBytes;
}

} // namespace

NetworkEventListModel::NetworkEventListModel()
{
    if (IColumnHeaderList* columns = getColumns())
        for (const Column& column : kColumns)
            columns->addColumn(column.width, column.title, column.id, 0);
}

NetworkEventListModel::~NetworkEventListModel() = default;

void NetworkEventListModel::setFlag(uint32 flag, bool state)
{
    // Each change is one atomic step, so two threads setting different flags do not undo each
    // other.
    if (state)
        flags.fetch_or(flag, std::memory_order_relaxed);
    else
        flags.fetch_and(~flag, std::memory_order_relaxed);
}

bool NetworkEventListModel::accept(int32 kind, uint32 code) const
{
    const uint32 shown = getFlags();
    // This test comes first, so a discovery packet on this kind needs both kShowMulticast and
    // kShowDiscovery.
    if (kind == kConnectionDiscovery && !(shown & kShowMulticast))
        return false;
    if (isDiscovery(code))
        return (shown & kShowDiscovery) != 0;
    if (code == kKeepAlive)
        return (shown & kShowKeepAlive) != 0;
    if (code == kMeter8 || code == kMeter16)
        return (shown & kShowMeters) != 0;
    if (code == kTimecode)
        return (shown & kShowTimecode) != 0;
    return true;
}

void NetworkEventListModel::push(std::unique_ptr<NetworkEvent> event)
{
    if (!event)
        return;
    std::vector<std::unique_ptr<NetworkEvent>> oldest; // freed outside the lock
    {
        std::lock_guard guard(queueLock);
        // Counted before the move, which leaves event null.
        queuedBodyBytes += event->body.size();
        queue.push_back(std::move(event));
        // Passing either limit is enough: 64 bodies of 1 MiB fit, and a 65th pushes out the oldest
        // event. An empty queue counts 0 bytes, so the loop ends before front could be called on
        // one.
        while (queue.size() > kMaxQueuedEvents || queuedBodyBytes > kMaxQueuedBodyBytes)
        {
            queuedBodyBytes -= queue.front()->body.size();
            oldest.push_back(std::move(queue.front()));
            queue.pop_front();
        }
    }
    if (oldest.empty())
        return;
    dropped.fetch_add(oldest.size(), std::memory_order_relaxed);
    droppedSinceFlush.fetch_add(oldest.size(), std::memory_order_relaxed);
}

std::deque<std::unique_ptr<NetworkEvent>> NetworkEventListModel::takeAll()
{
    std::deque<std::unique_ptr<NetworkEvent>> taken;
    std::lock_guard guard(queueLock);
    // The lock covers little more than the swap. The byte count must go to 0 with it, since the
    // events leave together.
    taken.swap(queue);
    queuedBodyBytes = 0;
    return taken;
}

ListViewItem* NetworkEventListModel::makeRow(const NetworkEvent& event, PacketText::Services& services)
{
    auto* row = new ListViewItem;
    fillRow(*row, event, services);
    return row;
}

ListViewItem* NetworkEventListModel::formatted(ListViewItem* row)
{
    // Other rows, such as the one for dropped packets, pass through unchanged, and so does a null
    // row.
    if (auto* pending = dynamic_cast<PendingRow*>(row); pending && services)
        pending->format(*services);
    return row;
}

ListViewItem* NetworkEventListModel::getItemAt(int32 position)
{
    // The base's method is named in full; a plain call would recurse without end.
    return formatted(ListViewModel::getItemAt(position));
}

ListViewItem* NetworkEventListModel::resolveItem(const ItemIndex& index)
{
    return getItemAt(index.getRow());
}

void NetworkEventListModel::releaseServices()
{
    // Each read formats its row, which works only while services is set, so the pointer is cleared
    // last.
    for (int32 i = 0; i < countItems(); ++i)
        getItemAt(i);
    services = nullptr;
}

int32 NetworkEventListModel::flush(PacketText::Services& textServices)
{
    services = &textServices;
    int32 added = 0;
    // Read and zeroed in one step, so drops counted meanwhile are left for the next flush.
    if (const uint64 lost = droppedSinceFlush.exchange(0, std::memory_order_relaxed); lost > 0)
    {
        String title;
        title.appendIntValue(int64(lost));
        title.append(" packets dropped");
        addItem(SharedPtr<ListViewItem>::adopt(new ListViewItem(title)).get());
        added++;
    }
    // One lock a tick, not one an event: the network threads wait on it while they push.
    for (std::unique_ptr<NetworkEvent>& event : takeAll())
    {
        ListViewItem* row =
            formatsLater(*event) ? new PendingRow(std::move(*event)) : makeRow(*event, textServices);
        addItem(SharedPtr<ListViewItem>::adopt(row).get());
        added++;
    }
    if (added == 0)
        return 0;
    // With 10250 rows the argument is 250. Trimming precedes the focus call, whose index is taken
    // from the remaining rows.
    removeFirstItems(countItems() - kMaxRows);
    signalChanged();
    if ((getFlags() & kAutoScroll) && itemView)
        itemView->setFocusItem(ItemIndex::fromRow(countItems() - 1), false);
    return added;
}

void NetworkEventListModel::clear()
{
    // Declared outside the block, so the events are freed after the lock is released.
    std::deque<std::unique_ptr<NetworkEvent>> discarded;
    {
        std::lock_guard guard(queueLock);
        discarded.swap(queue);
        queuedBodyBytes = 0;
        dropped.store(0, std::memory_order_relaxed);
        droppedSinceFlush.store(0, std::memory_order_relaxed);
    }
    removeAll();
    signalChanged();
}

} // namespace Vantorin::QX
