// ObjectDatabase: the preset meta-information store's database on SQLite. Each registered
// record class has a table of its own (named after the class) with a column per key its records
// write; indexes are SQL indexes; queries compile query expressions to WHERE clauses.
//
// Nothing from outside changes what a statement does: values are bound parameters only, and
// names in SQL (tables, columns, indexes) come from the registered classes and their records'
// keys, checked as plain identifiers; a query on a key the table does not have is refused.
// Like patterns match with the database's own function ("%" any text, "\" escapes): keys that
// hold URLs compare case-sensitively (Linux file names do), all others ignore case.
//
// The file carries its schema version (kSchemaVersion). An older file is brought up to date
// in a transaction when its classes are registered (missing columns and indexes added). Only a
// damaged file (not a database, or one that fails the quick check) is moved aside with the date
// in its name, logged, and a new one started, which a re-index fills again. A file that another
// process keeps locked beyond kBusyTimeoutMs is busy, and one that a newer program wrote is
// refused: both stay as they are, and open fails saying which (getOpenProblem).
//
// Owned by the DataStore, which serialises every call under its lock: the connection is opened
// without SQLite's own mutex, which every column read of a query's rows would otherwise take
// and give back again. One thread at a time.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Zyk
{

struct IDataRecord;
struct IExpression;
struct IUrl;
struct IValueCollector;

// The records a query found, one at a time.
struct IDataCursor : IUnknown
{
    virtual bool atEnd() = 0;
    // The next record (a new reference), or null at the end.
    virtual IUnknown* next() = 0;

    // {4C7E2A91-5B3D-4E08-9F6A-1D2B8C3E7A50}
    ZYK_DECLARE_IID(0x4C7E2A91, 0x5B3D, 0x4E08, 0x9F, 0x6A, 0x1D, 0x2B, 0x8C, 0x3E, 0x7A, 0x50)
};

struct IObjectDatabase : IUnknown
{
    virtual tresult registerClass(MetaClass& recordClass, int32 flags) = 0;
    virtual tresult createIndex(MetaClass& recordClass, const char* key, int32 flags) = 0;
    virtual tresult open(const IUrl& file) = 0;
    virtual tresult beginTransaction() = 0;
    virtual tresult commit() = 0;
    virtual tresult insert(IDataRecord& record) = 0;
    virtual tresult update(IDataRecord& record) = 0;
    virtual tresult remove(IDataRecord& record) = 0;
    // The matching records of the class (all with a null condition); null when there is nothing
    // or the query was refused.
    virtual IDataCursor* query(MetaClass& recordClass, IExpression* condition) = 0;
    // The distinct values of key over the matching records.
    virtual tresult collectValues(IValueCollector& collector, MetaClass& recordClass, const char* key,
                                  IExpression* condition) = 0;

    // {FF804C0C-5178-4732-862E-D779896806DE}
    ZYK_DECLARE_IID(0xFF804C0C, 0x5178, 0x4732, 0x86, 0x2E, 0xD7, 0x79, 0x89, 0x68, 0x06, 0xDE)
};

class ObjectDatabase : public Object, public IObjectDatabase
{
    ZYK_DECLARE_CLASS(ObjectDatabase, Object)

public:
    static constexpr int32 kSchemaVersion = 1;
    // How long a statement waits for another process's lock before the file counts as busy.
    static constexpr int32 kBusyTimeoutMs = 2000;
    // Deeper expressions are refused rather than compiled.
    static constexpr int32 kMaxExpressionDepth = 64;

    ObjectDatabase();
    ~ObjectDatabase() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    tresult registerClass(MetaClass& recordClass, int32 flags) override;
    tresult createIndex(MetaClass& recordClass, const char* key, int32 flags) override;
    tresult open(const IUrl& file) override;
    tresult beginTransaction() override;
    tresult commit() override;
    tresult insert(IDataRecord& record) override;
    tresult update(IDataRecord& record) override;
    tresult remove(IDataRecord& record) override;
    IDataCursor* query(MetaClass& recordClass, IExpression* condition) override;
    tresult collectValues(IValueCollector& collector, MetaClass& recordClass, const char* key,
                          IExpression* condition) override;

    // Why the last open failed.
    enum OpenProblem
    {
        kNoProblem,
        kBusy,  // locked by another process
        kNewer, // written by a newer program: refused, not touched
        kCannotOpen
    };
    OpenProblem getOpenProblem() const { return openProblem; }
    // The user_version of a file refused as kNewer.
    int32 getFileVersion() const { return fileVersion; }
    // Whether the last statement that failed did so because another process held a lock.
    bool wasBusy() const { return lastFailureBusy; }

    // The name the damaged file was given when open moved it aside; empty when it did not.
    const String& getKeptFileName() const { return keptFileName; }

    struct Table
    {
        MetaClass* recordClass;
        std::string name;
        std::vector<std::string> columns; // without "id"
    };

private:
    struct Index
    {
        MetaClass* recordClass;
        std::string key;
    };

    sqlite3* db = nullptr;
    // The inserts and updates of each table and key set, prepared once: a scan writes
    // thousands of records of a few kinds.
    std::vector<std::pair<std::string, sqlite3_stmt*>> keptStatements;
    std::vector<Table> tables;
    std::vector<Index> indexes;
    String keptFileName;
    OpenProblem openProblem = kNoProblem;
    int32 fileVersion = 0;
    bool lastFailureBusy = false;

    enum Health
    {
        kHealthy,
        kDamaged,
        kUnknown // the check could not run (busy, or the file cannot be reached)
    };

    bool openFile(const std::string& path);
    void close();
    Health checkHealth();
    void noteFailure(int code);
    void moveAside(const IUrl& file, const std::string& path);
    bool execute(const std::string& sql);
    // The statement of the text, prepared on first use and kept until the database is closed;
    // the caller resets it after its step.
    sqlite3_stmt* keptStatement(const std::string& sql);
    const Table* findTable(const MetaClass& recordClass) const;
    const Table* tableOf(IDataRecord& record) const;
    void applyIndex(const Table& table, const std::string& key);
};

} // namespace Zyk
