// The preset meta-information store reading back a file that another program (or a damaged
// disk) changed. A template database holds a few records of every class; the input changes it
// through SQLite without writing any SQL of its own: cells get values of any type (null,
// integer, real, text, blob, of any size the input gives), rows are added with any id or
// removed, the schema version is set, one of a fixed set of schema changes is made (a column
// dropped or added, a table dropped, renamed or replaced by a view or by one with a text id), or
// one byte of the closed file is changed. Then the store opens the file, registers its classes
// and indexes as the store does, and reads every record, the distinct values of every key, and
// the records a pattern and a value from the input select.
//
// A file a newer program wrote is refused as such and left byte for byte. A damaged file is
// kept under the name the store reports, byte for byte, and a new one started. Otherwise every
// record read has its id, no more records come back than the tables hold, and no text or data
// stream is longer than the template's and the input's bytes together.
//
// Input: operations one after another, each an opcode byte and its arguments (see apply); what
// remains after the last whole operation is the query's pattern. The same entry replays the
// corpus in preset_tests.
#include "framework/core/files/url.h"
#include "framework/module/presets/datarecord.h"
#include "framework/module/presets/objectdatabase.h"
#include "framework/module/presets/queryexpression.h"
#include "platform/base/istream.h"
#include "platform/zyktext/variant.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzPresetDatabase
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;
namespace fs = std::filesystem;

struct TableShape
{
    const char* name;
    std::vector<const char*> columns; // "id" first
};

const TableShape kTables[] = {
    {"PresetDescriptor",
     {"id", "url", "title", "useCount", "lastUsed", "modified", "category", "classID", "vendor", "creator",
      "generator", "subFolder", "data"}},
    {"PresetLocation", {"id", "url", "title", "useCount", "lastUsed", "modified"}},
    {"DataStoreInfo", {"id", "key", "value"}},
};
constexpr int kTemplateRows = 3; // per table

// The schema changes a file may have been through; the input picks one, never writes one.
const char* const kSchemaChanges[] = {
    "ALTER TABLE \"PresetDescriptor\" DROP COLUMN \"title\"",
    "ALTER TABLE \"PresetDescriptor\" DROP COLUMN \"data\"",
    "ALTER TABLE \"PresetLocation\" ADD COLUMN \"extra\" BLOB DEFAULT x'00ff'",
    "DROP TABLE \"DataStoreInfo\"",
    "DROP TABLE \"PresetLocation\"; CREATE VIEW \"PresetLocation\" AS SELECT 1 AS id, 'x' AS url",
    "DROP INDEX IF EXISTS \"PresetDescriptor_url\"",
    "ALTER TABLE \"PresetDescriptor\" RENAME TO \"Renamed\"",
    ("DROP TABLE \"PresetDescriptor\"; CREATE TABLE \"PresetDescriptor\" (id TEXT PRIMARY KEY, url INT, "
     "title BLOB, data TEXT)"),
    "CREATE TABLE \"PresetDescriptor_extra\" (\"id\" INTEGER PRIMARY KEY, \"url\")",
    "ALTER TABLE \"DataStoreInfo\" RENAME COLUMN \"value\" TO \"id2\"",
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct ScratchFolder
{
    fs::path path = fs::temp_directory_path() / ("zyk-presetdb-fuzz-" + std::to_string(::getpid()));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

Url urlOf(const fs::path& path)
{
    Url url;
    url.setNativePath(String::fromUTF8(path.c_str()), IUrl::kFile);
    return url;
}

std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void registerAll(ObjectDatabase& database)
{
    // As the store does: every class, then its indexes; a class the file's shape refuses is
    // simply not there to read.
    database.registerClass(DataStoreInfo::kClass, 0);
    database.registerClass(DataItem::kClass, 0);
    database.createIndex(DataItem::kClass, "url", 0);
    database.registerClass(PresetDescriptor::kClass, 0);
    database.registerClass(PresetLocation::kClass, 0);
    database.createIndex(PresetDescriptor::kClass, "category", 0);
}

// The template: every table with kTemplateRows records, made once per process.
std::vector<uint8_t> makeTemplate(const fs::path& folder)
{
    const fs::path file = folder / "template.db";
    {
        auto database = makeShared<ObjectDatabase>();
        check(database->open(urlOf(file)) == kResultOk);
        registerAll(*database);
        for (int i = 0; i < kTemplateRows; ++i)
        {
            auto descriptor = makeShared<PresetDescriptor>();
            descriptor->url = urlOf(folder / ("Preset " + std::to_string(i) + ".preset"));
            descriptor->title = String("Preset ").appendIntValue(int32(i));
            descriptor->category = String("Scene");
            descriptor->vendor = String("Vantorin");
            descriptor->useCount = i;
            descriptor->modified = 1000 * i;
            descriptor->getDataStream()->write("<MetaInfo/>", 11);
            check(database->insert(*descriptor) == kResultOk);
            auto location = makeShared<PresetLocation>();
            location->url = urlOf(folder / ("Folder " + std::to_string(i)));
            check(database->insert(*location) == kResultOk);
            auto info = makeShared<DataStoreInfo>();
            info->key = String("key").appendIntValue(int32(i));
            info->value = String("value");
            check(database->insert(*info) == kResultOk);
        }
    }
    std::vector<uint8_t> bytes = readBytes(file);
    check(!bytes.empty());
    fs::remove(file);
    return bytes;
}

// The input, read front to back; reads past its end give zeros.
struct Reader
{
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool atEnd() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint64_t bytes(int count)
    {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= uint64_t(byte()) << (8 * i);
        return value;
    }
    std::string text(std::size_t length)
    {
        const std::size_t taken = std::min(length, size - std::min(at, size));
        std::string result(reinterpret_cast<const char*>(data) + std::min(at, size), taken);
        at += length;
        return result;
    }
};

void bindValue(sqlite3_stmt* statement, int index, Reader& in)
{
    switch (in.byte() % 5)
    {
    case 0:
        sqlite3_bind_null(statement, index);
        break;
    case 1:
        sqlite3_bind_int64(statement, index, sqlite3_int64(in.bytes(8)));
        break;
    case 2:
    {
        const uint64_t bits = in.bytes(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        sqlite3_bind_double(statement, index, value);
        break;
    }
    case 3:
    {
        const std::string text = in.text(in.byte());
        sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
    {
        const std::string blob = in.text(in.bytes(2) & 0x3fff);
        sqlite3_bind_blob(statement, index, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

void run(sqlite3* db, const std::string& sql, Reader* in = nullptr, sqlite3_int64 rowid = 0)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return;
    if (in)
        bindValue(statement, 1, *in);
    if (sqlite3_bind_parameter_count(statement) >= 2 || (!in && sqlite3_bind_parameter_count(statement) == 1))
        sqlite3_bind_int64(statement, sqlite3_bind_parameter_count(statement), rowid);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
}

std::string quoted(const char* name)
{
    return std::string("\"") + name + "\"";
}

struct Changes
{
    int insertedRows = 0;
    bool newerVersion = false;
    bool bytesChanged = false;
    std::size_t valueBytes = 0;
};

// Opcodes: 0 a cell (table, row, column, value), 1 a row added (table, 8-byte id), 2 a row
// removed (table, row), 3 the schema version (4 bytes), 4 a schema change (index), 5 a byte of
// the closed file changed (16-bit offset, xor mask). A value is a type byte and then 8 bytes
// (integer, real), a length byte and text, or a 16-bit length and a blob.
Changes apply(const fs::path& file, Reader& in)
{
    Changes changes;
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK);
    struct ByteChange
    {
        std::size_t offset;
        uint8_t mask;
    };
    std::vector<ByteChange> byteChanges;
    while (in.size - std::min(in.at, in.size) >= 4)
    {
        const uint8_t opcode = in.byte();
        if (opcode >= 6)
            break;
        const TableShape& table = kTables[in.byte() % std::size(kTables)];
        const std::size_t before = in.at;
        switch (opcode)
        {
        case 0:
        {
            const sqlite3_int64 row = 1 + in.byte() % (kTemplateRows + 1);
            const char* column = table.columns[1 + in.byte() % (table.columns.size() - 1)];
            run(db, "UPDATE " + quoted(table.name) + " SET " + quoted(column) + " = ? WHERE rowid = ?", &in,
                row);
            changes.valueBytes += in.at - before;
            break;
        }
        case 1:
            run(db, "INSERT INTO " + quoted(table.name) + " (id) VALUES (?)", nullptr,
                sqlite3_int64(in.bytes(8)));
            ++changes.insertedRows;
            break;
        case 2:
            run(db, "DELETE FROM " + quoted(table.name) + " WHERE rowid = ?", nullptr,
                1 + in.byte() % kTemplateRows);
            break;
        case 3:
        {
            const int32_t version = int32_t(in.bytes(4));
            run(db, "PRAGMA user_version = " + std::to_string(version));
            changes.newerVersion = version > ObjectDatabase::kSchemaVersion;
            break;
        }
        case 4:
        {
            char* error = nullptr;
            sqlite3_exec(db, kSchemaChanges[in.byte() % std::size(kSchemaChanges)], nullptr, nullptr, &error);
            sqlite3_free(error);
            break;
        }
        default:
            byteChanges.push_back({std::size_t(in.bytes(2)), in.byte()});
            break;
        }
    }
    check(sqlite3_close(db) == SQLITE_OK);
    if (!byteChanges.empty())
    {
        std::vector<uint8_t> bytes = readBytes(file);
        for (const ByteChange& change : byteChanges)
            if (change.offset < bytes.size() && change.mask != 0)
            {
                bytes[change.offset] ^= change.mask;
                changes.bytesChanged = true;
            }
        writeBytes(file, bytes);
    }
    return changes;
}

int countRows(const fs::path& file, const char* table)
{
    sqlite3* db = nullptr;
    int rows = 0;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + quoted(table)).c_str(), -1, &statement,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

void checkRecords(ObjectDatabase& database, MetaClass& recordClass, IExpression* condition, int rows,
                  std::size_t maxBytes)
{
    auto cursor = SharedPtr<IDataCursor>::adopt(database.query(recordClass, condition));
    int count = 0;
    while (cursor && !cursor->atEnd())
    {
        auto next = SharedPtr<IUnknown>::adopt(cursor->next());
        check(next != nullptr);
        ++count;
        UnknownPtr<IDataRecord> record(next.get());
        check(record && record->getId() != IDataRecord::kNotStored);
        if (auto* item = dynamic_cast<DataItem*>(Object::castFrom(record.get())))
            check(std::size_t(item->title.length()) <= maxBytes);
        if (auto* info = dynamic_cast<DataStoreInfo*>(Object::castFrom(record.get())))
            check(std::size_t(info->key.length()) <= maxBytes &&
                  std::size_t(info->value.length()) <= maxBytes);
        if (auto* descriptor = dynamic_cast<PresetDescriptor*>(Object::castFrom(record.get())))
        {
            check(std::size_t(descriptor->category.length()) <= maxBytes);
            IStream* data = descriptor->getDataStream();
            check(data != nullptr);
            const int64 end = data->seek(0, IStream::kSeekEnd);
            check(end >= 0 && std::size_t(end) <= maxBytes);
        }
    }
    check(count <= rows);
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    static ScratchFolder folder;
    static const std::vector<uint8_t> templateBytes = makeTemplate(folder.path);
    for (const auto& entry : fs::directory_iterator(folder.path))
        fs::remove_all(entry.path());
    const fs::path file = folder.path / "presets.db";
    writeBytes(file, templateBytes);

    Reader in{data, size};
    const Changes changes = apply(file, in);
    const std::string pattern = in.text(size);
    const std::vector<uint8_t> changed = readBytes(file);
    const std::size_t maxBytes = templateBytes.size() + size;
    int rows[std::size(kTables)];
    for (std::size_t i = 0; i < std::size(kTables); ++i)
        rows[i] = countRows(file, kTables[i].name);

    auto database = makeShared<ObjectDatabase>();
    if (database->open(urlOf(file)) != kResultOk)
    {
        check(database->getOpenProblem() == ObjectDatabase::kNewer ||
              database->getOpenProblem() == ObjectDatabase::kCannotOpen);
        if (database->getOpenProblem() == ObjectDatabase::kNewer)
            check(database->getFileVersion() > ObjectDatabase::kSchemaVersion);
        // Refused, the file stays as it was (a damaged one under its kept name).
        const fs::path kept =
            database->getKeptFileName().isEmpty() ? file : folder.path / database->getKeptFileName().toUtf8();
        check(readBytes(kept) == changed);
        return 0;
    }
    check(!changes.newerVersion || changes.bytesChanged || !database->getKeptFileName().isEmpty());
    if (!database->getKeptFileName().isEmpty())
    {
        // Damaged: kept aside as it was, and the new file has nothing of it.
        check(changes.bytesChanged);
        check(readBytes(folder.path / database->getKeptFileName().toUtf8()) == changed);
        for (int& count : rows)
            count = 0;
    }
    registerAll(*database);

    checkRecords(*database, PresetDescriptor::kClass, nullptr, rows[0], maxBytes);
    checkRecords(*database, PresetLocation::kClass, nullptr, rows[1], maxBytes);
    checkRecords(*database, DataStoreInfo::kClass, nullptr, rows[2], maxBytes);
    const String patternText = String::fromUTF8(pattern.c_str());
    auto like = makeShared<Expression>(IExpression::kLike, CString("title"), Variant(patternText));
    auto same = makeShared<Expression>(IExpression::kEqual, CString("url"), Variant(patternText));
    auto other =
        makeShared<Expression>(IExpression::kNotEqual, CString("useCount"), Variant(int64(pattern.size())));
    auto either = makeShared<Expression>(IExpression::kOr, like.get(), same.get());
    auto both = makeShared<Expression>(IExpression::kAnd, either.get(), other.get());
    checkRecords(*database, PresetDescriptor::kClass, both.get(), rows[0], maxBytes);
    checkRecords(*database, PresetLocation::kClass, like.get(), rows[1], maxBytes);
    for (std::size_t i = 0; i < std::size(kTables); ++i)
    {
        MetaClass* recordClass = i == 0   ? &PresetDescriptor::kClass
                                 : i == 1 ? &PresetLocation::kClass
                                          : &DataStoreInfo::kClass;
        for (std::size_t c = 1; c < kTables[i].columns.size(); ++c)
        {
            auto collector = makeShared<ValueCollector>();
            if (database->collectValues(*collector, *recordClass, kTables[i].columns[c], like.get()) ==
                kResultOk)
                check(collector->countValues() <= rows[i]);
        }
    }
    return 0;
}
