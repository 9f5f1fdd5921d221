// The system library's IObjectTable. Internal; reached through GetObjectTable.
//
// From kIndexFrom entries on, names and IDs are found through hash indexes beside the ordered
// list, so a large table answers in constant time; a short table is scanned, and drops its
// indexes again when it shrinks below half that size. Names and non-null IDs are unique, so
// either way a lookup finds the one entry that has them.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/iobjecttable.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zyk
{

class ObjectTable final : public Uncounted<IObjectTable>
{
public:
    static ObjectTable& instance();

    tresult registerObject(IUnknown* object, const UIDBytes& id, const char* name, int32 flags) override;
    tresult unregisterObject(IUnknown* object) override;
    IUnknown* getObjectByName(const char* name) override;
    IUnknown* getObjectByID(const UIDBytes& id) override;
    IUnknown* getObjectByUrl(const char* url) override;

    // The name an "object" URL stands for; false for other protocols or an empty path.
    static bool getUrlName(const char* url, std::string& name);

    // From this many entries on, lookups go through the indexes.
    static constexpr std::size_t kIndexFrom = 16;

private:
    struct Entry
    {
        IUnknown* object;
        IUnknown* identity; // the object's IUnknown answer, so any of its parts unregisters it
        UIDBytes id;
        std::string name;
        int32 flags;
    };

    struct IdHash
    {
        std::size_t operator()(const UIDBytes& id) const;
    };

    std::mutex lock;
    std::vector<Entry> entries;
    // Filled once the table reaches kIndexFrom entries and kept in step until it shrinks.
    bool indexed = false;
    std::unordered_map<std::string, IUnknown*> byName;
    std::unordered_map<UIDBytes, IUnknown*, IdHash> byID;

    // Under the lock.
    void addToIndex(const Entry& entry);
};

} // namespace Zyk
