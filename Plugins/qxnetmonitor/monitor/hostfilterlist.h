// HostFilterListModel: the hosts the monitor has seen, in the order they first appeared, each
// with a check box: a host whose box is cleared has its packets left out of the event list
// from then on. The library's threads look hosts up and append new ones (admits); the GUI tick
// adds the rows of the hosts appended since (refresh), and a click on a check box sets every
// host's filter from its row.
//
// The list holds at most kMaxListedHosts hosts, so that a network with many senders costs a
// bounded list and a lookup per packet that does not grow with it (hosts are found by hash).
// A host once listed stays, so one the user unchecked stays filtered; hosts that come past the
// cap are admitted and counted, and the last row reads "N more hosts".
//
// admits may be called on any thread; everything else on the GUI thread. The monitor owns the
// model.
#pragma once

#include "framework/components/gui/listviewmodel.h"

#include <atomic>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vantorin::QX
{

class HostFilterListModel : public Zyk::ListViewModel
{
public:
    static constexpr std::size_t kMaxListedHosts = 1024;
    // Hosts past the list's cap are told apart by a 64-bit hash of their name; this many at
    // most, past which the count of further hosts stops (8 bytes and a node each).
    static constexpr std::size_t kMaxCountedHosts = std::size_t(1) << 20;

    HostFilterListModel();
    ~HostFilterListModel() override;

    // False for a host whose packets are filtered out; an unknown host is appended, shown, or
    // counted past the cap. An empty or null host is always admitted.
    bool admits(const char* host);
    // Adds the rows of the hosts appended since the last call and the count of those past the
    // cap; "changed" then. True when anything changed.
    bool refresh();
    // Listed hosts.
    Zyk::int32 countHosts() const;
    // Hosts seen past the cap.
    Zyk::int32 countUnlistedHosts() const;

    // After the framework toggled a row's check box: every host takes its row's state.
    void signalItemChecked(Zyk::ListViewItem* row) override;

private:
    struct Entry
    {
        bool filteredOut = false;
        std::string host;
    };
    // Lets a host be looked up by the text the library hands in, without a copy per packet.
    struct TextHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    mutable std::shared_mutex lock; // guards entries, listed and unlisted
    std::vector<Entry> entries;     // in order of first appearance
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> listed; // host -> entry
    std::unordered_set<std::size_t> unlisted; // the hashes of the hosts past the cap
    std::atomic<Zyk::int32> changeCount{0};
    std::size_t shownHosts = 0; // hosts with a row; GUI thread

    // Under the lock: whether the host is known, and then whether it is admitted.
    bool find(std::string_view host, std::size_t hash, bool& admitted) const;
};

} // namespace Vantorin::QX
