#include "framework/module/presets/datastore.h"

#include "framework/core/objects/kernel.h"
#include "framework/module/presets/datarecord.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <string>

namespace Zyk
{

namespace
{

constexpr int32 kFolderPathBytes = 4096;
constexpr int32 kIndexFlag = 1;

DataStore* currentStore = nullptr;

Url defaultFile()
{
    std::string path(kFolderPathBytes, '\0');
    Url url;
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

ObjectDatabase* DataStore::getDatabase()
{
    if (!database && !file.isEmpty())
    {
        auto made = makeShared<ObjectDatabase>();
        if (made->open(file) != kResultOk)
            return nullptr;
        made->registerClass(DataStoreInfo::kClass, kRegisterFlags);
        made->registerClass(DataItem::kClass, kRegisterFlags);
        made->createIndex(DataItem::kClass, "url", kIndexFlag);
        database = made;
    }
    return database.get();
}

void DataStore::registerClass(MetaClass& recordClass)
{
    CriticalSection::Lock guard(lock);
    if (ObjectDatabase* db = getDatabase())
        db->registerClass(recordClass, kRegisterFlags);
}

void DataStore::createIndex(MetaClass& recordClass, const char* key, int32 flag)
{
    CriticalSection::Lock guard(lock);
    if (ObjectDatabase* db = getDatabase())
        db->createIndex(recordClass, key, flag);
}

void DataStore::queueInsert(IDataRecord& record)
{
    CriticalSection::Lock guard(lock);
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
    return int32(pendingInserts.size() + pendingUpdates.size() + pendingRemovals.size());
}

void DataStore::flush(bool force)
{
    CriticalSection::Lock guard(lock);
    const std::size_t pending = pendingInserts.size() + pendingUpdates.size() + pendingRemovals.size();
    if (pending == 0 || (!force && pending < std::size_t(kFlushBatch)))
        return;
    writePending();
}

void DataStore::writePending()
{
    ObjectDatabase* db = getDatabase();
    if (!db || db->beginTransaction() != kResultOk)
        return;
    for (SharedPtr<IDataRecord>& record : pendingInserts)
        db->insert(*record);
    pendingInserts.clear();
    for (SharedPtr<IDataRecord>& record : pendingUpdates)
        db->update(*record);
    pendingUpdates.clear();
    for (SharedPtr<IDataRecord>& record : pendingRemovals)
        db->remove(*record);
    pendingRemovals.clear();
    db->commit();
}

SharedPtr<DataIterator> DataStore::query(MetaClass& recordClass, IExpression* condition)
{
    CriticalSection::Lock guard(lock);
    ObjectDatabase* db = getDatabase();
    auto cursor = SharedPtr<IDataCursor>::adopt(db ? db->query(recordClass, condition) : nullptr);
    if (!cursor)
        return {};
    return makeShared<DataIterator>(*this, cursor.get(), recordClass);
}

void DataStore::collectValues(IValueCollector& collector, MetaClass& recordClass, const char* key,
                              IExpression* condition)
{
    CriticalSection::Lock guard(lock);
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
    CriticalSection::Lock guard(store->lock);
    return cursor->atEnd();
}

Object* DataIterator::next()
{
    CriticalSection::Lock guard(store->lock);
    auto record = SharedPtr<IUnknown>::adopt(cursor->next());
    Object* object = record ? Object::castFrom(record.get()) : nullptr;
    current = object && object->isKindOf(recordClass) ? SharedPtr<Object>(object) : SharedPtr<Object>();
    return current.get();
}

} // namespace Zyk
