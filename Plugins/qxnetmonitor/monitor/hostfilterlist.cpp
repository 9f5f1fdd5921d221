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

bool HostFilterListModel::admits(const char* host)
{
    if (!host || !*host)
        return true;
    {
        std::shared_lock reading(lock);
        for (const Entry& entry : entries)
            if (entry.host == host)
                return !entry.filteredOut;
    }
    std::unique_lock writing(lock);
    // Another thread may have appended it meanwhile.
    for (const Entry& entry : entries)
        if (entry.host == host)
            return !entry.filteredOut;
    if (entries.size() == entries.capacity())
        entries.reserve(entries.size() + kGrowthStep);
    entries.push_back({false, host});
    changeCount.fetch_add(1, std::memory_order_release);
    return true;
}

bool HostFilterListModel::refresh()
{
    if (changeCount.exchange(0, std::memory_order_acquire) == 0)
        return false;
    removeAll();
    {
        std::shared_lock reading(lock);
        for (const Entry& entry : entries)
        {
            String title;
            PacketText::appendText(title, entry.host);
            auto row = SharedPtr<ListViewItem>::adopt(new ListViewItem(title));
            row->setChecked(!entry.filteredOut);
            addItem(row.get());
        }
    }
    signalChanged();
    return true;
}

int32 HostFilterListModel::countHosts() const
{
    std::shared_lock reading(lock);
    return int32(entries.size());
}

void HostFilterListModel::signalItemChecked(ListViewItem* row)
{
    {
        std::unique_lock writing(lock);
        for (int32 i = 0; i < countItems() && size_t(i) < entries.size(); ++i)
            entries[size_t(i)].filteredOut = !getItemAt(i)->isChecked();
    }
    ListViewModel::signalItemChecked(row);
}

} // namespace Vantorin::QX
