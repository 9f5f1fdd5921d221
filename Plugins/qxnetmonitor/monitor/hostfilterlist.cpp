/*
 * Keeps a table of host names with a filter flag each and mirrors it into rows with check boxes.
 * Packet threads look names up and append new ones, raising a change counter; the GUI tick takes
 * the counter and makes the missing rows. A click goes the other way, from the rows into the
 * table. Row i stands for entry i, so entries must not be reordered or removed.
 */
#include "Plugins/qxnetmonitor/monitor/hostfilterlist.h"

#include "Plugins/qxnetmonitor/monitor/packettext.h"
#include "platform/zykgui/itemviews/iitemview.h"

#include <mutex>

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

constexpr int32 kCheckWidth = 20;
constexpr int32 kTitleWidth = 100;

} // namespace

HostFilterListModel::HostFilterListModel()
{
    if (IColumnHeaderList* columns = getColumns())
    {
        columns->addColumn(kCheckWidth, "", "check", 0);
        columns->addColumn(kTitleWidth, "", "title", 0);
    }
}

HostFilterListModel::~HostFilterListModel() = default;

bool HostFilterListModel::find(std::string_view host, std::size_t hash, bool& admitted) const
{
    if (auto at = listed.find(host); at != listed.end())
    {
        admitted = !entries[at->second].filteredOut;
        return true;
    }
    // Preset for unknown hosts and for those past the cap, which have no row to uncheck.
    admitted = true;
    return unlisted.count(hash) != 0;
}

bool HostFilterListModel::admits(const char* host)
{
    if (!host || !*host)
        return true;
    const std::string_view name(host);
    const std::size_t hash = TextHash()(name);
    bool admitted = true;
    {
        // A known host needs just the shared lock, so packet threads do not hold each other up.
        std::shared_lock reading(lock);
        if (find(name, hash, admitted))
            return admitted;
    }
    std::unique_lock writing(lock);
    // Another thread may have taken it in meanwhile.
    if (find(name, hash, admitted))
        return admitted;
    if (entries.size() < kMaxListedHosts)
    {
        // The index is read before the push: the first host gets 0.
        listed.emplace(std::string(name), entries.size());
        entries.push_back({false, std::string(name)});
    }
    else if (unlisted.size() < kMaxCountedHosts)
        unlisted.insert(hash);
    else
        return true;
    changeCount.fetch_add(1, std::memory_order_release);
    return true;
}

bool HostFilterListModel::refresh()
{
    // Taken before the lock, so a host appended during this pass raises the counter again for the
    // next tick.
    if (changeCount.exchange(0, std::memory_order_acquire) == 0)
        return false;
    {
        // Hosts are only ever appended, and the count comes after the last of them once the
        // list is full: only the new rows are made, and the count's row is retitled.
        std::shared_lock reading(lock);
        for (; shownHosts < entries.size(); ++shownHosts)
        {
            const Entry& entry = entries[shownHosts];
            String title;
            PacketText::appendText(title, entry.host);
            auto row = SharedPtr<ListViewItem>::adopt(new ListViewItem(title));
            row->setChecked(!entry.filteredOut);
            addItem(row.get());
        }
        if (!unlisted.empty())
        {
            String title;
            title.appendIntValue(int64(unlisted.size()));
            title.append(" more hosts");
            // With 1024 hosts shown, a 1025th item is the count's row.
            if (countItems() > int32(shownHosts))
                getItemAt(countItems() - 1)->setTitle(title);
            else
            {
                // Not a host: nothing to check.
                auto row = SharedPtr<ListViewItem>::adopt(new ListViewItem(title));
                row->setEnabled(false);
                addItem(row.get());
            }
        }
    }
    // Sent after the lock is released, since a listener may come back into methods that take it.
    signalChanged();
    return true;
}

int32 HostFilterListModel::countHosts() const
{
    std::shared_lock reading(lock);
    return int32(entries.size());
}

int32 HostFilterListModel::countUnlistedHosts() const
{
    std::shared_lock reading(lock);
    return int32(unlisted.size());
}

void HostFilterListModel::signalItemChecked(ListViewItem* row)
{
    {
        std::unique_lock writing(lock);
        // Both bounds matter: the count's row has no entry, and hosts appended since the last
        // refresh have no row yet.
        for (int32 i = 0; i < countItems() && size_t(i) < entries.size(); ++i)
            entries[size_t(i)].filteredOut = !getItemAt(i)->isChecked();
    }
    ListViewModel::signalItemChecked(row);
}

} // namespace Vantorin::QX
