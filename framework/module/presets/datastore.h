// DataStore: the module's connection to the preset meta-information database, the file
// "DataStore.db" in the application settings folder ('Apps'). Changes wait in three lists
// (inserts, updates, removals) and are written in one transaction once 200 have gathered or
// when a writer forces it; whatever still waits when the store goes is written then. The
// database is made, opened and given its classes (those registered so far, and later ones as
// they come) on the first operation that needs it. When it cannot be (another process keeps
// the file locked, a newer program wrote it), or a batch cannot be written for a lock held
// elsewhere, the store keeps its pending records in memory, says so once in the log and tries
// again at a later operation, at most once every kRetryIntervalMs of the main loop's clock.
//
// One store per module, owned by the module's kernel (instance); tests make their own. Any
// thread: one lock serialises the database, its creation and the pending lists, and a
// DataIterator takes the same lock for every step.
#pragma once

#include "framework/core/containers/iterator.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/criticalsection.h"
#include "framework/core/objects/object.h"
#include "framework/module/presets/objectdatabase.h"
#include "platform/base/sharedptr.h"

#include <string>
#include <vector>

namespace Zyk
{

struct IDataRecord;
struct IExpression;
struct IValueCollector;
class DataIterator;

class DataStore : public Object
{
    ZYK_DECLARE_CLASS(DataStore, Object)

public:
    static constexpr const char* kFileName = "DataStore.db";
    // A normal flush writes once this many changes wait.
    static constexpr int32 kFlushBatch = 200;
    static constexpr int32 kRegisterFlags = 3;
    static constexpr int64 kRetryIntervalMs = 1000;

    // An empty url means "DataStore.db" in the application settings folder.
    explicit DataStore(const Url& file = Url());
    ~DataStore() override;

    // The module's current store, created on first use and owned by the module's kernel.
    static DataStore& instance();

    const Url& getFile() const { return file; }

    void registerClass(MetaClass& recordClass);
    void createIndex(MetaClass& recordClass, const char* key, int32 flag);

    // Each takes a reference on the record until it is written.
    void queueInsert(IDataRecord& record);
    void queueUpdate(IDataRecord& record);
    void queueRemove(IDataRecord& record);
    // Writes what waits: with force always, else only once kFlushBatch changes wait.
    void flush(bool force);
    int32 countPending();

    // The matching records of the class; null when there are none.
    SharedPtr<DataIterator> query(MetaClass& recordClass, IExpression* condition);
    void collectValues(IValueCollector& collector, MetaClass& recordClass, const char* key,
                       IExpression* condition);

    // The name the database gave a file it could not read and moved aside; empty when none.
    String getKeptFileName();

private:
    friend class DataIterator;

    struct Index
    {
        MetaClass* recordClass;
        std::string key;
        int32 flag;
    };

    Url file;
    SharedPtr<ObjectDatabase> database;
    std::vector<SharedPtr<IDataRecord>> pendingInserts;
    std::vector<SharedPtr<IDataRecord>> pendingUpdates;
    std::vector<SharedPtr<IDataRecord>> pendingRemovals;
    // What the database is given whenever it is opened.
    std::vector<MetaClass*> classes;
    std::vector<Index> indexes;
    // No attempt before this time of the main loop's clock.
    uint64 retryAt = 0;
    bool retryPending = false;
    // The problem last logged, so that a lasting one is told once.
    ObjectDatabase::OpenProblem reported = ObjectDatabase::kNoProblem;
    CriticalSection lock;

    // Under the lock.
    ObjectDatabase* getDatabase();
    bool mayTryNow();
    void postpone(ObjectDatabase::OpenProblem problem, int32 fileVersion);
    void writePending();
};

// The records of a query, one at a time under the store's lock; a record that is not of the
// queried class is skipped. It keeps the store alive.
class DataIterator : public Iterator
{
public:
    DataIterator(DataStore& store, IDataCursor* cursor, MetaClass& recordClass);

    bool done() const override;
    void first() override {}
    void last() override {}
    // The next record (borrowed: valid until the following call), or null.
    Object* next() override;
    Object* previous() override { return nullptr; }

private:
    SharedPtr<DataStore> store;
    SharedPtr<IDataCursor> cursor;
    MetaClass& recordClass;
    SharedPtr<Object> current;
};

} // namespace Zyk
