// HostFilterListModel: the hosts the monitor has seen, in the order they first appeared, each
// with a check box: a host whose box is cleared has its packets left out of the event list
// from then on. The library's threads look hosts up and append new ones (admits); the GUI tick
// rebuilds the rows when hosts were appended (refresh), and a click on a check box sets every
// host's filter from its row.
//
// admits may be called on any thread; everything else on the GUI thread. The monitor owns the
// model.
#pragma once

#include "framework/components/gui/listviewmodel.h"

#include <atomic>
#include <shared_mutex>
#include <string>
#include <vector>

namespace Vantorin::QX
{

class HostFilterListModel : public Zyk::ListViewModel
{
public:
    HostFilterListModel();
    ~HostFilterListModel() override;

    // False for a host whose packets are filtered out; an unknown host is appended, shown. An
    // empty or null host is always admitted.
    bool admits(const char* host);
    // Rebuilds the rows when hosts were appended since the last call; "changed" then. True
    // when it did.
    bool refresh();
    Zyk::int32 countHosts() const;

    // After the framework toggled a row's check box: every host takes its row's state.
    void signalItemChecked(Zyk::ListViewItem* row) override;

private:
    struct Entry
    {
        bool filteredOut = false;
        std::string host;
    };
    static constexpr std::size_t kGrowthStep = 5;

    mutable std::shared_mutex lock; // guards entries
    std::vector<Entry> entries;
    std::atomic<Zyk::int32> changeCount{0};
};

} // namespace Vantorin::QX
