/*
 * Queues record changes and writes them to an object database in batches, opening the database
 * only when something needs it. The queue methods fill three lists, and flush() hands them to
 * writePending(), which writes them in one transaction. Queries and writes reach the database
 * through getDatabase(), which sets up the registered classes and indexes on opening. A failed
 * opening or a lock held elsewhere starts a waiting time, tracked by postpone() and mayTryNow().
 * One lock guards the lists and the database, and iterators take it too; the private helpers rely
 * on their caller holding it.
 */
#include "framework/module/presets/datastore.h"

#include "framework/core/objects/kernel.h"
#include "framework/core/settings/logevent.h"
#include "framework/module/presets/datarecord.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <string>

namespace Zyk
{

namespace
{

constexpr int32 kFolderPathBytes = 4096;
constexpr int32 kIndexFlag = 1;
// A store that cannot be used is a warning in the log.
constexpr int32 kLogSeverity = 1;

// Set only by instance(); a store constructed directly is never the current one.
DataStore* currentStore = nullptr;

Url defaultFile()
{
    // The buffer starts zero-filled and is read back as a C string, so only the part that
    // getLocation wrote ends up in the path.
    std::string path(kFolderPathBytes, '\0');
    Url url;
    // An empty url is the failure result: getDatabase() then never tries to open anything.
    if (GetSystem().getLocation(path.data(), int32(path.size()), ISystem::kAppSettingsFolder) != kResultOk)
        return url;
    url.setNativePath(String::fromUTF8(path.c_str()), IUrl::kFolder);
    url.descend(String(DataStore::kFileName), IUrl::kFile);
    return url;
}

} // namespace

ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(DataStore, Object)

DataStore::DataStore(const Url& url) : file(url.isEmpty() ? defaultFile() : url) {}

DataStore::~DataStore()
{
    // Changes that were never written would be lost: the store writes them on its way out.
    flush(true);
    // Another store going away must not clear the pointer to the shared one. Once it is cleared,
    // the next instance() call creates a new store.
    if (currentStore == this)
        currentStore = nullptr;
}

DataStore& DataStore::instance()
{
    if (!currentStore)
    {
        currentStore = new DataStore;
        Kernel::instance().addObject(currentStore);
    }
    return *currentStore;
}

bool DataStore::mayTryNow()
{
    // Without a pending retry the clock is not asked at all.
    return !retryPending || GetMainLoop().getTicks() >= retryAt;
}

void DataStore::postpone(ObjectDatabase::OpenProblem problem, int32 fileVersion)
{
    // The waiting time starts anew with each call, even when the problem is not logged again.
    retryPending = true;
    retryAt = GetMainLoop().getTicks() + uint64(kRetryIntervalMs);
    // The same problem in a row is logged once: busy, busy, cannot open gives two messages. A
    // successful opening or commit resets the memory, so a later recurrence is logged again.
    if (problem == reported || problem == ObjectDatabase::kNoProblem)
        return;
    reported = problem;
    String path;
    file.getNativePath(path);
    String message;
    if (problem == ObjectDatabase::kBusy)
        message.append("preset database busy (locked by another process): ").append(path);
    else if (problem == ObjectDatabase::kNewer)
    {
        const std::string versions = std::to_string(fileVersion) + ", this one reads up to " +
                                     std::to_string(ObjectDatabase::kSchemaVersion);
        message.append("Preset database \"")
            .append(path)
            .append("\" was written by a newer program (version ");
        message.append(String::fromUTF8(versions.c_str())).append("); it is left as it is and not used.");
    }
    else
        message.append("Preset database \"").append(path).append("\" cannot be opened.");
    LogEvent(message, kLogSeverity).log();
}

ObjectDatabase* DataStore::getDatabase()
{
    // An open database is returned even while a retry is pending, which is why writePending()
    // checks the time itself. In the other two cases the result is null.
    if (database || file.isEmpty() || !mayTryNow())
        return database.get();
    auto made = makeShared<ObjectDatabase>();
    if (made->open(file) != kResultOk)
    {
        postpone(made->getOpenProblem(), made->getFileVersion());
        return nullptr;
    }
    // The && chain stops at the first failure, so no further tables or indexes are attempted once
    // one step has failed.
    bool ready = made->registerClass(DataStoreInfo::kClass, kRegisterFlags) == kResultOk &&
                 made->registerClass(DataItem::kClass, kRegisterFlags) == kResultOk &&
                 made->createIndex(DataItem::kClass, "url", kIndexFlag) == kResultOk;
    for (MetaClass* recordClass : classes)
        ready = ready && made->registerClass(*recordClass, kRegisterFlags) == kResultOk;
    // Indexes come after the classes because each one belongs to the table of a registered class.
    for (const Index& index : indexes)
        ready = ready && made->createIndex(*index.recordClass, index.key.c_str(), index.flag) == kResultOk;
    if (!ready)
    {
        // A lock taken elsewhere between the open and the tables: the records' tables must all
        // be there before anything is written, so the whole opening is tried again later.
        postpone(made->wasBusy() ? ObjectDatabase::kBusy : ObjectDatabase::kCannotOpen, 0);
        return nullptr;
    }
    // Kept only now that the tables and indexes are complete; on the earlier returns the
    // half-prepared database is dropped, and the next attempt starts from the beginning.
    database = made;
    retryPending = false;
    reported = ObjectDatabase::kNoProblem;
    return database.get();
}

void DataStore::registerClass(MetaClass& recordClass)
{
    CriticalSection::Lock guard(lock);
    // Modules may register the same class repeatedly; it is recognised by its address. Only the
    // pointer is stored, so the class object has to outlive the store.
    if (std::find(classes.begin(), classes.end(), &recordClass) != classes.end())
        return;
    classes.push_back(&recordClass);
    // Not opened for this: every module registers its records when its kernel starts, and most
    // never touch the database; getDatabase() gives it the classes once something does.
    if (database)
        database->registerClass(recordClass, kRegisterFlags);
}

void DataStore::createIndex(MetaClass& recordClass, const char* key, int32 flag)
{
    CriticalSection::Lock guard(lock);
    // A null key must be turned away before it is stored as a string.
    if (!key)
        return;
    // Remembered even when the database is open already, and without a test for duplicates.
    indexes.push_back({&recordClass, key, flag});
    if (database)
        database->createIndex(recordClass, key, flag);
}

void DataStore::queueInsert(IDataRecord& record)
{
    CriticalSection::Lock guard(lock);
    // The list shares ownership, so the caller may let go of the record before it is written.
    pendingInserts.emplace_back(&record);
}

void DataStore::queueUpdate(IDataRecord& record)
{
    CriticalSection::Lock guard(lock);
    pendingUpdates.emplace_back(&record);
}

void DataStore::queueRemove(IDataRecord& record)
{
    CriticalSection::Lock guard(lock);
    pendingRemovals.emplace_back(&record);
}

int32 DataStore::countPending()
{
    CriticalSection::Lock guard(lock);
    // A record queued twice counts twice, since the lists are not searched for duplicates.
    return int32(pendingInserts.size() + pendingUpdates.size() + pendingRemovals.size());
}

void DataStore::flush(bool force)
{
    CriticalSection::Lock guard(lock);
    const std::size_t pending = pendingInserts.size() + pendingUpdates.size() + pendingRemovals.size();
    // Unforced, kFlushBatch - 1 changes still wait and kFlushBatch are written. Force lifts only
    // this threshold, not the waiting time of a pending retry.
    if (pending == 0 || (!force && pending < std::size_t(kFlushBatch)))
        return;
    writePending();
}

void DataStore::writePending()
{
    // An open database that met a lock waits for its retry time as an unopened one does.
    ObjectDatabase* db = getDatabase();
    if (!db || !mayTryNow())
        return;
    // Nothing has been taken from the lists yet, so returning here leaves the whole batch for a
    // later flush. Only a lock held elsewhere starts a waiting time.
    if (db->beginTransaction() != kResultOk)
    {
        if (db->wasBusy())
            postpone(ObjectDatabase::kBusy, 0);
        return;
    }
    // The order between the lists is fixed, whatever order the changes were queued in: a record
    // queued for both insertion and removal is inserted first and removed afterwards.
    for (SharedPtr<IDataRecord>& record : pendingInserts)
        db->insert(*record);
    for (SharedPtr<IDataRecord>& record : pendingUpdates)
        db->update(*record);
    for (SharedPtr<IDataRecord>& record : pendingRemovals)
        db->remove(*record);
    // The batch stays pending until it is committed: a commit refused for a lock held elsewhere
    // was undone and is written again later.
    if (db->commit() != kResultOk)
    {
        if (db->wasBusy())
            postpone(ObjectDatabase::kBusy, 0);
        return;
    }
    pendingInserts.clear();
    pendingUpdates.clear();
    pendingRemovals.clear();
    retryPending = false;
    reported = ObjectDatabase::kNoProblem;
}

SharedPtr<DataIterator> DataStore::query(MetaClass& recordClass, IExpression* condition)
{
    CriticalSection::Lock guard(lock);
    ObjectDatabase* db = getDatabase();
    // Changes still in the queues are not part of the result, as nothing is flushed here. Without
    // a usable database the cursor is null and the caller gets an empty pointer.
    auto cursor = SharedPtr<IDataCursor>::adopt(db ? db->query(recordClass, condition) : nullptr);
    if (!cursor)
        return {};
    return makeShared<DataIterator>(*this, cursor.get(), recordClass);
}

void DataStore::collectValues(IValueCollector& collector, MetaClass& recordClass, const char* key,
                              IExpression* condition)
{
    CriticalSection::Lock guard(lock);
    // Without a database the collector is left as it came, which looks the same as a query that
    // found nothing.
    if (ObjectDatabase* db = getDatabase())
        db->collectValues(collector, recordClass, key, condition);
}

String DataStore::getKeptFileName()
{
    CriticalSection::Lock guard(lock);
    ObjectDatabase* db = getDatabase();
    return db ? db->getKeptFileName() : String();
}

DataIterator::DataIterator(DataStore& store, IDataCursor* cursor, MetaClass& recordClass)
    : store(&store), cursor(cursor), recordClass(recordClass)
{
}

bool DataIterator::done() const
{
    // The cursor works on the store's database, so it is used under the same lock as the writes.
    CriticalSection::Lock guard(store->lock);
    return cursor->atEnd();
}

Object* DataIterator::next()
{
    CriticalSection::Lock guard(store->lock);
    auto record = SharedPtr<IUnknown>::adopt(cursor->next());
    Object* object = record ? Object::castFrom(record.get()) : nullptr;
    // The iterator owns the returned record only until the next call, so a caller that keeps it
    // longer needs its own reference. Null can also mean a record of another class, so done() is
    // what tells the end.
    current = object && object->isKindOf(recordClass) ? SharedPtr<Object>(object) : SharedPtr<Object>();
    return current.get();
}

} // namespace Zyk
