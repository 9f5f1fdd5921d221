/*
 * Maps names and 16-byte IDs to registered objects for the whole process, under one lock. The
 * entry list is the authority; the two hash indexes are derived from it and change with it while
 * the lock is held. The table stores and returns plain pointers without taking a reference, so an
 * object must be unregistered before it is destroyed. A URL lookup is reduced to a name and then
 * follows the lookup by name.
 */
#include "platform/zyksystem/objecttable.h"

#include "platform/base/sharedptr.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace Zyk
{

namespace
{

constexpr std::string_view kObjectProtocol = "object";

// The object's identity; the pointer itself when it answers no IUnknown.
IUnknown* identityOf(IUnknown* object)
{
    // This pointer's hold ends on return, so callers use the result only as a value to compare and
    // never call through it.
    UnknownPtr<IUnknown> unknown(object);
    return unknown ? unknown.get() : object;
}

} // namespace

ObjectTable& ObjectTable::instance()
{
    static ObjectTable* table = new ObjectTable;
    return *table;
}

IObjectTable& GetObjectTable()
{
    return ObjectTable::instance();
}

std::size_t ObjectTable::IdHash::operator()(const UIDBytes& id) const
{
    uint64 low = 0, high = 0;
    static_assert(sizeof(UIDBytes) == 16);
    std::memcpy(&low, &id, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&id) + 8, 8);
    // Multiplying one half first keeps the halves from cancelling out: a plain xor would give 0
    // for every ID whose two halves are equal.
    return std::hash<uint64>{}(low * 0x9E3779B97F4A7C15ull ^ high);
}

// Empty names and null IDs stay out, because several entries may lack the same key and these maps
// hold one object per key.
void ObjectTable::addToIndex(const Entry& entry)
{
    if (!entry.name.empty())
        byName.emplace(entry.name, entry.object);
    if (!entry.id.isNull())
        byID.emplace(entry.id, entry.object);
}

// At least one key is required. A clash on either key refuses the whole registration, but the same
// object may be registered again under other keys.
tresult ObjectTable::registerObject(IUnknown* object, const UIDBytes& id, const char* name, int32 flags)
{
    std::string_view text = name ? name : "";
    if (!object || (text.empty() && id.isNull()))
        return kResultFailed;
    // Asked before locking, because this calls into the object, and a call back into the table
    // would deadlock on the mutex.
    IUnknown* identity = identityOf(object);
    std::lock_guard<std::mutex> guard(lock);
    bool taken;
    if (indexed)
        taken = (!text.empty() && byName.count(std::string(text))) || (!id.isNull() && byID.count(id));
    else
        taken = std::any_of(entries.begin(), entries.end(),
                            [&](const Entry& e)
                            { return (!text.empty() && e.name == text) || (!id.isNull() && e.id == id); });
    if (taken)
        return kResultFalse;
    entries.push_back({object, identity, id, std::string(text), flags});
    if (indexed)
        addToIndex(entries.back());
    else if (entries.size() >= kIndexFrom)
    {
        // Reached when the 16th entry has just been added. The loop covers that entry too, so it
        // needs no separate call.
        indexed = true;
        for (const Entry& e : entries)
            addToIndex(e);
    }
    return kResultOk;
}

tresult ObjectTable::unregisterObject(IUnknown* object)
{
    if (!object)
        return kResultFalse;
    IUnknown* identity = identityOf(object);
    std::lock_guard<std::mutex> guard(lock);
    auto removed = std::erase_if(entries,
                                 [&](const Entry& e)
                                 {
                                     // Either match is enough, and the scan goes on after a hit,
                                     // so one call removes all registrations of the object.
                                     if (e.object != object && e.identity != identity)
                                         return false;
                                     if (indexed)
                                     {
                                         // An empty name or null ID was never indexed, so erasing
                                         // it does nothing.
                                         byName.erase(e.name);
                                         byID.erase(e.id);
                                     }
                                     return true;
                                 });
    // Indexes appear at 16 entries and go at 7. The gap keeps a table that hovers around one size
    // from rebuilding them again and again.
    if (indexed && entries.size() < kIndexFrom / 2)
    {
        indexed = false;
        byName.clear();
        byID.clear();
    }
    return removed ? kResultOk : kResultFalse;
}

IUnknown* ObjectTable::getObjectByName(const char* name)
{
    // Without this check an empty name would match the first entry registered by ID alone.
    if (!name || !*name)
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (indexed)
    {
        auto it = byName.find(name);
        return it != byName.end() ? it->second : nullptr;
    }
    for (const Entry& e : entries)
        if (e.name == name)
            return e.object;
    return nullptr;
}

IUnknown* ObjectTable::getObjectByID(const UIDBytes& id)
{
    // A null ID would likewise match an entry that has only a name.
    if (id.isNull())
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (indexed)
    {
        auto it = byID.find(id);
        return it != byID.end() ? it->second : nullptr;
    }
    for (const Entry& e : entries)
        if (e.id == id)
            return e.object;
    return nullptr;
}

bool ObjectTable::getUrlName(const char* url, std::string& name)
{
    if (!url)
        return false;
    std::string_view text(url);
    auto separator = text.find("://");
    if (separator == std::string_view::npos)
        return false;
    std::string_view protocol = text.substr(0, separator);
    if (!protocol.empty() && protocol != kObjectProtocol)
        return false;
    std::string_view path = text.substr(separator + 3);
    path = path.substr(0, path.find_first_of("?#"));
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    if (path.empty())
        return false;
    name.assign(path);
    return true;
}

IUnknown* ObjectTable::getObjectByUrl(const char* url)
{
    std::string name;
    return getUrlName(url, name) ? getObjectByName(name.c_str()) : nullptr;
}

} // namespace Zyk
