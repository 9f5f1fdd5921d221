/*
 * Stores records in an SQLite file, one table per record class, and reads them back through
 * conditions translated to SQL. A record is seen only as keys and values: writing a fresh
 * prototype yields the columns, writing a filled record yields the bound values, and reading runs
 * the same keys over a result row. The file has to be opened first, then classes registered,
 * before records can be stored or queried; opening forgets earlier registrations. Names are put
 * into the SQL text only after a check, while values travel as bound parameters. Inserts and
 * updates reuse prepared statements that live as long as the connection.
 */
#include "framework/module/presets/objectdatabase.h"

#include "framework/core/containers/memorystream.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/objects/debug.h"
#include "framework/core/settings/logevent.h"
#include "framework/module/presets/datarecord.h"
#include "framework/module/presets/queryexpression.h"
#include "platform/base/istream.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <string_view>

namespace Zyk
{

namespace
{

// The name under which openFile() registers the function and which compile() writes into
// conditions; the two have to agree.
constexpr const char* kLikeFunction = "zyk_like";
// Keys whose values are URLs: their like patterns compare case-sensitively.
constexpr const char* kCaseSensitiveKeys[] = {"url"};
// The longest table or column name taken, in bytes, without the terminating zero.
constexpr int32 kMaxIdentifierBytes = 64;
// The size of the stack buffer through which a stream's bytes are gathered.
constexpr int32 kStreamChunkBytes = 16 * 1024;
// A damaged file set aside is a warning, as the settings file's is.
constexpr int32 kLogSeverity = 1;

// A name that may stand in SQL between double quotes without changing the statement.
bool isIdentifier(const char* name)
{
    // Null and the empty string are refused here, so the loop below may assume at least one
    // character.
    if (!name || !*name)
        return false;
    int32 length = 0;
    for (const char* c = name; *c; ++c, ++length)
    {
        const bool letter = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || *c == '_';
        const bool digit = *c >= '0' && *c <= '9';
        // A digit may stand anywhere but first: "a1" passes, "1a" does not. The length counts the
        // characters already accepted, so the 64th is still taken (length is 63) and a 65th is
        // refused.
        if (!(letter || (digit && c != name)) || length >= kMaxIdentifierBytes)
            return false;
    }
    return true;
}

// Escapes nothing: a double quote inside the name would end the identifier early. Names therefore
// have to pass isIdentifier() or be found by hasColumn() before the SQL built with them is run.
std::string quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// Binds by the value's type: integers, floats, texts, stream objects as bytes; else NULL.
void bindValue(sqlite3_stmt* statement, int index, const Variant& value)
{
    switch (value.getType())
    {
    case VariantData::kInt:
        sqlite3_bind_int64(statement, index, value.asInt64());
        return;
    case VariantData::kFloat:
        sqlite3_bind_double(statement, index, value.asDouble());
        return;
    case VariantData::kString:
    {
        // The UTF-8 text lives only to the end of this case, hence SQLITE_TRANSIENT, which makes
        // SQLite take its own copy. An empty string is bound as an empty text, not as NULL, since
        // data() is not null.
        const std::string text = value.asString().toUtf8();
        sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    case VariantData::kObject:
        // An object that is no stream has no stored form and falls through to the NULL at the end.
        if (UnknownPtr<IStream> stream(value.getObject()); stream)
        {
            std::string bytes;
            // The stream may have been left anywhere by its last user; without going back to the
            // start only the rest of it would be stored.
            stream->seek(0, IStream::kSeekSet);
            char chunk[kStreamChunkBytes];
            // Reading goes on until a call gives zero or a negative count, so a stream that
            // delivers short chunks is still taken whole.
            for (int32 count; (count = stream->read(chunk, sizeof chunk)) > 0;)
                bytes.append(chunk, std::size_t(count));
            sqlite3_bind_blob(statement, index, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
            return;
        }
        break;
    default:
        break;
    }
    // Reached by empty values and by those with no stored form. The parameter is bound explicitly,
    // so a reused statement cannot show a value of an earlier run here.
    sqlite3_bind_null(statement, index);
}

// A prepared statement, finalized with its scope.
class Statement
{
public:
    // A failure to prepare is only warned about and leaves the handle null, so users test the
    // object before they bind or step.
    Statement(sqlite3* db, const std::string& sql)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
        {
            debugWarning("ObjectDatabase: %s\n", sqlite3_errmsg(db));
            statement = nullptr;
        }
    }
    // Finalizing a null handle does nothing, so a statement that failed to prepare needs no
    // special case.
    ~Statement() { sqlite3_finalize(statement); }
    // A copy would finalize the same handle a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return statement != nullptr; }
    sqlite3_stmt* get() const { return statement; }

    // Parameters count from 1, unlike the columns below, which count from 0.
    void bind(int index, const Variant& value) { bindValue(statement, index, value); }

    // Gives a value by the type stored in this very row, the reverse of bindValue(): a blob comes
    // back as a stream, NULL as an empty Variant. SQLite's pointers hold only until the next step,
    // so texts and bytes are copied out here.
    Variant column(int index) const
    {
        switch (sqlite3_column_type(statement, index))
        {
        case SQLITE_INTEGER:
            return Variant(int64(sqlite3_column_int64(statement, index)));
        case SQLITE_FLOAT:
            return Variant(sqlite3_column_double(statement, index));
        case SQLITE_TEXT:
            return Variant::held(
                String::fromUTF8(reinterpret_cast<const char*>(sqlite3_column_text(statement, index))));
        case SQLITE_BLOB:
        {
            auto stream = SharedPtr<IStream>::adopt(static_cast<IStream*>(new MemoryStream));
            // For a blob of no bytes SQLite hands out a null pointer, so nothing is written and
            // the stream stays empty.
            if (int size = sqlite3_column_bytes(statement, index); size > 0)
                stream->write(sqlite3_column_blob(statement, index), size);
            // Writing left the position at the end; whoever gets the stream expects to read from
            // its first byte.
            stream->seek(0, IStream::kSeekSet);
            return Variant::heldObject(stream.get());
        }
        default:
            return Variant();
        }
    }

private:
    sqlite3_stmt* statement = nullptr;
};

// The keys and values a record writes, in order.
class WrittenValues : public IDataValues
{
public:
    std::vector<std::pair<std::string, Variant>> values;

    void setValue(const char* key, const Variant& value) override
    {
        // The values are bound after write() has returned, so a copy is kept and share() is called
        // on it before it is stored.
        Variant kept(value);
        kept.share();
        values.emplace_back(key, kept);
    }
    void setString(const char* key, const String& text) override
    {
        values.emplace_back(key, Variant::held(text));
    }
    // Data flows only from the record to this object, so reading gives empty values.
    Variant getValue(const char*) override { return Variant(); }
    String getString(const char*) override { return String(); }
};

// A row of a query, by column name. Records read their keys in the order they write them,
// which is the order of the columns: the search for a key starts after the column read last.
// A text equal to the one the same column held in the row before is given as that String
// again (shared), as the many rows of one category, vendor or class repeat their texts.
class RowValues : public IDataValues
{
public:
    // The statement and the table are held by reference and have to outlive this object. One
    // object serves all rows of a query, as both the search position and the last texts carry over
    // from row to row.
    RowValues(const Statement& statement, const ObjectDatabase::Table& table)
        : statement(statement), table(table), lastTexts(table.columns.size())
    {
    }
    void setValue(const char*, const Variant&) override {}
    void setString(const char*, const String&) override {}
    Variant getValue(const char* key) override
    {
        // Index i counts the table's columns, while the query selects the id first; so column i of
        // the table is column i + 1 of the row.
        const std::size_t i = find(key);
        if (i == kNone)
            return Variant();
        // The type is asked before the text is fetched, because SQLite leaves the type undefined
        // once a value has been converted.
        if (sqlite3_column_type(statement.get(), int(i) + 1) == SQLITE_TEXT)
            return Variant::held(text(i));
        return statement.column(int(i) + 1);
    }
    String getString(const char* key) override
    {
        const std::size_t i = find(key);
        if (i == kNone)
            return String();
        if (sqlite3_column_type(statement.get(), int(i) + 1) == SQLITE_TEXT)
            return text(i);
        // A value stored as something other than text is converted by the Variant.
        return statement.column(int(i) + 1).asString();
    }

private:
    struct LastText
    {
        bool valid = false;
        std::string bytes;
        String text;
    };
    static constexpr std::size_t kNone = std::size_t(-1);

    const Statement& statement;
    const ObjectDatabase::Table& table;
    std::vector<LastText> lastTexts;
    std::size_t next = 0;

    // With columns a, b, c and b read last, next is 2: a search for c hits at once. Then next is
    // 3, and the next row's a is found at 3 % 3 = 0, again at the first try. A key not found
    // leaves next as it was, and a table without columns never gets to the modulo.
    std::size_t find(const char* key)
    {
        const std::size_t count = table.columns.size();
        for (std::size_t n = 0; n < count; ++n)
        {
            const std::size_t i = (next + n) % count;
            if (table.columns[i] == key)
            {
                next = i + 1;
                return i;
            }
        }
        return kNone;
    }

    // The text of column i, which holds one.
    const String& text(std::size_t i)
    {
        const int index = int(i) + 1;
        sqlite3_stmt* row = statement.get();
        // The text is fetched before its byte count: this order makes the count refer to the UTF-8
        // form. Both hold only until the statement steps on, so the view is compared now and its
        // bytes are copied when they differ.
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(row, index));
        const std::string_view bytes(chars, std::size_t(sqlite3_column_bytes(row, index)));
        LastText& last = lastTexts[i];
        if (!last.valid || last.bytes != bytes)
        {
            last.bytes.assign(bytes);
            last.text = String::fromUTF8(chars);
            last.valid = true;
        }
        return last.text;
    }
};

// Walks records that query() has already built. It holds no statement, so nothing in the database
// stays locked while a caller goes through it.
class RecordCursor : public Unknown, public IDataCursor
{
public:
    std::vector<SharedPtr<IUnknown>> records;

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IDataCursor, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    bool atEnd() override { return position >= records.size(); }
    IUnknown* next() override
    {
        // The caller gets a reference of its own, to be released by it, while the cursor keeps
        // another. At the end the result is null and the position stays.
        return atEnd() ? nullptr : SharedPtr<IUnknown>(records[position++]).detach();
    }

private:
    std::size_t position = 0;
};

// A like pattern as the matcher reads it: each character literal or "any text". For ASCII
// rows the pattern is also kept as its literal runs between the "%"s (the first and the last
// possibly empty), as bytes, when it is ASCII itself.
struct LikePattern
{
    // One entry per pattern position, in step with isAny; at an "any text" position the character
    // is only a placeholder.
    std::u16string characters;
    std::vector<bool> isAny;
    bool ascii = true;
    std::vector<std::string> runs;
};

LikePattern parsePattern(const String& text)
{
    LikePattern pattern;
    // There is always a first run, so a pattern without "%" has exactly one, and each "%" adds one
    // more.
    pattern.runs.emplace_back();
    for (int32 i = 0; i < text.length(); ++i)
    {
        uchar16 c = text.charAt(i);
        bool any = c == u'%';
        // A backslash makes the next character literal: 50\%% becomes the characters 5, 0, % and
        // one "any text", with the runs "50%" and "". A backslash at the very end has nothing to
        // escape and stands for itself.
        if (c == u'\\' && i + 1 < text.length())
        {
            c = text.charAt(++i);
            any = false;
        }
        pattern.characters.push_back(c);
        pattern.isAny.push_back(any);
        if (any)
            pattern.runs.emplace_back();
        else if (c < 0x80)
            pattern.runs.back().push_back(char(c));
        else
            pattern.ascii = false;
    }
    return pattern;
}

// Greedy match with one backtracking point per "%": linear in practice, never exponential.
bool matches(const LikePattern& pattern, const String& text)
{
    // With the pattern a%bc and the text abbc, the star first stands for nothing; b fits, but the
    // second b is not c. The match goes back, lets the star take one character, and then b and c
    // fit to the end.
    const int32 textLength = text.length(), patternLength = int32(pattern.characters.size());
    int32 t = 0, p = 0, starP = -1, starT = 0;
    while (t < textLength)
    {
        // Asked before the literal comparison, so that a "%" in the text cannot use up the
        // wildcard as if it were a plain character.
        if (p < patternLength && pattern.isAny[std::size_t(p)])
        {
            starP = p++;
            starT = t;
        }
        else if (p < patternLength && pattern.characters[std::size_t(p)] == text.charAt(t))
        {
            ++p;
            ++t;
        }
        else if (starP >= 0)
        {
            // The latest star takes one character more and the rest of the pattern is tried again
            // from there. Earlier stars need no second look: their first fitting place leaves the
            // most text for what follows.
            p = starP + 1;
            t = ++starT;
        }
        else
            return false;
    }
    // The text is used up; what remains of the pattern may only be stars, which match nothing as
    // well.
    while (p < patternLength && pattern.isAny[std::size_t(p)])
        ++p;
    return p == patternLength;
}

// The same match for an ASCII row, on its bytes: the first run starts the text, the last one
// ends it, and the runs between are found in order, each at its first place after the one
// before (taking the first place never loses a match that a later one would make).
bool matchesAscii(const LikePattern& pattern, std::string_view text)
{
    if (!pattern.ascii)
        return false; // a character beyond ASCII is in no ASCII text
    const std::vector<std::string>& runs = pattern.runs;
    // No "%" in the pattern: the whole text has to be equal.
    if (runs.size() == 1)
        return text == runs.front();
    const std::string& first = runs.front();
    const std::string& last = runs.back();
    // The length test keeps the first and last runs from sharing characters: ab%ba must not match
    // aba, whose 3 characters are fewer than the 4 needed. It also keeps the substring positions
    // within the text.
    if (text.size() < first.size() + last.size() || text.substr(0, first.size()) != first ||
        text.substr(text.size() - last.size()) != last)
        return false;
    // Only what lies between the two outer runs is searched. For a%b%c and axxbyc that is xxby: b
    // is found at 2, three characters are dropped, y remains and the text matches.
    std::string_view rest = text.substr(first.size(), text.size() - first.size() - last.size());
    // The first and last runs are done, so the loop leaves them out. An empty run, from two
    // adjacent "%"s, is found at once and removes nothing.
    for (std::size_t r = 1; r + 1 < runs.size(); ++r)
    {
        const std::size_t at = rest.find(runs[r]);
        if (at == std::string_view::npos)
            return false;
        rest.remove_prefix(at + runs[r].size());
    }
    return true;
}

// Whether the text is ASCII; then its bytes, lower-cased unless case counts, are in "lowered".
// Decoding such a text into a String and lower-casing that gives the same characters, one per
// byte, at the price of allocations for every row the query looks at.
bool lowerAscii(const unsigned char* text, bool caseSensitive, std::string& lowered)
{
    lowered.clear();
    for (const unsigned char* c = text; *c; ++c)
    {
        // The buffer is only partly filled at this point, so its content counts only when the
        // result is true.
        if (*c >= 0x80)
            return false;
        lowered.push_back(!caseSensitive && *c >= 'A' && *c <= 'Z' ? char(*c + 32) : char(*c));
    }
    return true;
}

// The slower way, through a String, used for patterns and for texts beyond ASCII. Both sides are
// lower-cased by the same function, so they stay comparable; a null text is read as empty.
String textArgument(sqlite3_value* value, bool caseSensitive)
{
    const unsigned char* text = sqlite3_value_text(value);
    String result = String::fromUTF8(text ? reinterpret_cast<const char*>(text) : "");
    if (!caseSensitive)
        result.toLowercase();
    return result;
}

// zyk_like(pattern, text, caseSensitive): the parsed pattern is kept with the statement.
void likeFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    // A row without a value matches no pattern, not even a lone "%".
    if (sqlite3_value_type(arguments[1]) == SQLITE_NULL)
    {
        sqlite3_result_int(context, 0);
        return;
    }
    // The flag is a literal in the SQL that compile() writes, so the kept pattern, lower-cased or
    // not, fits every row of the statement.
    const bool caseSensitive = sqlite3_value_int(arguments[2]) != 0;
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(context, 0));
    if (!pattern)
    {
        // The pattern is lower-cased before it is parsed; this does not touch "%" or the
        // backslash, so the escapes keep their meaning.
        pattern = new LikePattern(parsePattern(textArgument(arguments[0], caseSensitive)));
        sqlite3_set_auxdata(context, 0, pattern, [](void* kept) { delete static_cast<LikePattern*>(kept); });
        // SQLite owns the pattern from the call above on and may delete it at once when memory is
        // short. It is therefore asked for again, as the old pointer may already be invalid.
        pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(context, 0));
        if (!pattern)
        {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    // One buffer for the rows of all queries of the thread: a row's text is short.
    thread_local std::string lowered;
    // SQLite turns numbers into text here, so a stored 12 is compared as "12".
    const unsigned char* text = sqlite3_value_text(arguments[1]);
    const bool found = text && lowerAscii(text, caseSensitive, lowered)
                           ? matchesAscii(*pattern, lowered)
                           : matches(*pattern, textArgument(arguments[1], caseSensitive));
    sqlite3_result_int(context, found ? 1 : 0);
}

// Compares the whole key exactly; a key that merely contains one of the listed names is matched
// without case.
bool isCaseSensitiveKey(const std::string& key)
{
    for (const char* name : kCaseSensitiveKeys)
        if (key == name)
            return true;
    return false;
}

// Besides finding columns, this decides which keys may enter the SQL text. The id is not among a
// table's columns, so a condition cannot name it.
bool hasColumn(const ObjectDatabase::Table& table, const std::string& key)
{
    for (const std::string& column : table.columns)
        if (column == key)
            return true;
    return false;
}

// The WHERE text of an expression, with its values in parameter order; false (with a warning)
// for a key the table does not have, an unknown kind or an expression nested too deep.
bool compile(IExpression* expression, const ObjectDatabase::Table& table, std::string& sql,
             std::vector<Variant>& parameters, int32 depth = 0)
{
    // A null operand, such as an And with one side unset, refuses the whole query. The depth
    // starts at 0 and grows by one per level, which bounds the recursion.
    if (!expression || depth > ObjectDatabase::kMaxExpressionDepth)
        return false;
    const int32 kind = expression->getKind();
    if (kind == IExpression::kAnd || kind == IExpression::kOr)
    {
        // The parentheses keep the tree's own grouping: without them, an Or below an And would be
        // regrouped by SQL, where AND binds tighter.
        sql += "(";
        // Left goes before right in the text and in the parameters alike, so the n-th "?" belongs
        // to the n-th value. On a refusal the half-written SQL stays in the string, and the
        // callers drop it.
        if (!compile(expression->getLeft(), table, sql, parameters, depth + 1))
            return false;
        sql += kind == IExpression::kAnd ? " AND " : " OR ";
        if (!compile(expression->getRight(), table, sql, parameters, depth + 1))
            return false;
        sql += ")";
        return true;
    }
    const std::string key = expression->getKey().str();
    if (!hasColumn(table, key))
    {
        debugWarning("ObjectDatabase: \"%s\" has no key \"%.64s\"; the query is refused\n",
                     table.name.c_str(), key.c_str());
        return false;
    }
    switch (kind)
    {
    case IExpression::kEqual:
        // IS works like = but also compares with NULL: an empty value finds the rows without one,
        // where = would find none. IS NOT likewise keeps NULL rows when something else is
        // excluded.
        sql += quoted(key) + " IS ?";
        break;
    case IExpression::kNotEqual:
        sql += quoted(key) + " IS NOT ?";
        break;
    case IExpression::kLike:
        // For a key "name" and the pattern x% this gives zyk_like(?, "name", 0), with x% as the
        // parameter.
        sql +=
            std::string(kLikeFunction) + "(?, " + quoted(key) + (isCaseSensitiveKey(key) ? ", 1)" : ", 0)");
        break;
    default:
        debugWarning("ObjectDatabase: expression kind %d is unknown; the query is refused\n", int(kind));
        return false;
    }
    // Added only after a "?" has been written, so the two counts stay equal.
    parameters.push_back(expression->getValue());
    return true;
}

// The WHERE clause of a condition (empty without one); false when it is refused.
bool whereClause(IExpression* condition, const ObjectDatabase::Table& table, std::string& sql,
                 std::vector<Variant>& parameters)
{
    // Without a condition the SQL stays as it is and the query covers all rows.
    if (!condition)
        return true;
    sql += " WHERE ";
    return compile(condition, table, sql, parameters);
}

} // namespace

ZYK_DEFINE_CLASS_HIDDEN(ObjectDatabase, Object)
ZYK_DEFINE_CLASS_UID(ObjectDatabase, 0x0FEE2CD6, 0xB229, 0x47A5, 0xA5, 0x45, 0xBB, 0x07, 0xC8, 0xA6, 0x5A,
                     0x60)

ObjectDatabase::ObjectDatabase() = default;

ObjectDatabase::~ObjectDatabase()
{
    close();
}

tresult ObjectDatabase::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IObjectDatabase, iid, object)
    return Object::queryInterface(iid, object);
}

// May be called at any time, also twice or without an open database. The kept statements go first,
// because sqlite3_close_v2() would otherwise keep the connection alive until the last of them is
// finalized. A transaction still open is rolled back by SQLite.
void ObjectDatabase::close()
{
    for (const auto& [sql, statement] : keptStatements)
        sqlite3_finalize(statement);
    keptStatements.clear();
    if (db)
        sqlite3_close_v2(db);
    db = nullptr;
}

void ObjectDatabase::noteFailure(int code)
{
    // Extended codes carry the primary one in their low byte: 517 & 0xff is 5, SQLITE_BUSY. The
    // flag is set anew by each call, so it describes the failure noted last.
    const int primary = code & 0xff;
    lastFailureBusy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// For statements without parameters or rows to read. A failure is noted, so that the caller can
// tell a busy file from other trouble; a success leaves the flag as it was.
bool ObjectDatabase::execute(const std::string& sql)
{
    char* error = nullptr;
    const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    if (code == SQLITE_OK)
        return true;
    noteFailure(code);
    debugWarning("ObjectDatabase: %s\n", error ? error : "failed");
    // The message was allocated by SQLite and has to be given back to it; null is allowed.
    sqlite3_free(error);
    return false;
}

bool ObjectDatabase::openFile(const std::string& path)
{
    close();
    // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use it at the
    // same time. SQLite reads little or nothing of the file yet: one that is no database still
    // opens here and is found out by checkHealth().
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
    {
        // SQLite usually gives a handle even when opening fails; the reason is read from it before
        // close() gives it up. Without a handle the file counts as one that cannot be opened.
        noteFailure(db ? sqlite3_errcode(db) : SQLITE_CANTOPEN);
        close();
        return false;
    }
    // A lock held elsewhere is waited for up to this time before a call reports busy.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Functions belong to a connection, so this is done again after each opening; without it,
    // conditions with a like would not prepare.
    sqlite3_create_function_v2(db, kLikeFunction, 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               likeFunction, nullptr, nullptr, nullptr);
    return true;
}

// Damaged: SQLite says the file is no database or is corrupt, or the quick check finds fault.
// A lock held elsewhere past the busy time-out, or a file that cannot be reached, says nothing
// about its health.
ObjectDatabase::Health ObjectDatabase::checkHealth()
{
    // Sorts a failure into damage or no verdict, and notes it so that open() can tell busy from
    // unreachable.
    const auto verdict = [this](int code)
    {
        noteFailure(code);
        const int primary = code & 0xff;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? kDamaged : kUnknown;
    };
    sqlite3_stmt* check = nullptr;
    // Preparing already reads the schema, so a file that is no database may fail here, before any
    // step.
    if (const int code = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
        code != SQLITE_OK)
        return verdict(code);
    const int code = sqlite3_step(check);
    Health health = kHealthy;
    // A sound file answers with the single row "ok"; any other text describes the first fault
    // found. No row at all means the check itself failed, and the code decides.
    if (code != SQLITE_ROW)
        health = verdict(code);
    else if (const unsigned char* answer = sqlite3_column_text(check, 0);
             !answer || std::string(reinterpret_cast<const char*>(answer)) != "ok")
        health = kDamaged;
    // The answer's text belongs to the statement, so it is finalized only after the comparison.
    sqlite3_finalize(check);
    return health;
}

void ObjectDatabase::moveAside(const IUrl& file, const std::string& path)
{
    // The connection is given up before the file is renamed under it.
    close();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // With a four-digit year the stamp takes 33 characters and the terminating zero, which fits
    // the 40.
    char stamp[40];
    std::strftime(stamp, sizeof stamp, " (unreadable %Y-%m-%d %H.%M.%S)", &local);
    String name, extension;
    file.getName(name, false);
    name.append(stamp);
    // The stamp goes between name and extension, so the file keeps its type.
    if (file.getExtension(extension) && !extension.isEmpty())
        name.append(".").append(extension);
    String message("Preset database \"");
    message.append(String::fromUTF8(path.c_str()));
    if (GetFileSystem().renameFile(NativeUrl(file), name.toUtf8().c_str(), 0) == kResultOk)
    {
        // Set only after the rename has succeeded.
        keptFileName = name;
        message.append("\" could not be read; kept as \"").append(name).append("\", a new one is started.");
    }
    else
        message.append("\" could not be read nor set aside; it is left alone.");
    LogEvent(message, kLogSeverity).log();
}

tresult ObjectDatabase::open(const IUrl& file)
{
    String nativePath;
    file.getNativePath(nativePath);
    const std::string path = nativePath.toUtf8();
    // SQLite creates a missing file but not a missing folder, so the folder is made first.
    Url folder(file);
    folder.ascend();
    GetFileSystem().createFolder(NativeUrl(folder));
    openProblem = kNoProblem;
    // Tables and indexes describe the file opened before; classes have to be registered again
    // after each opening.
    tables.clear();
    indexes.clear();
    // Leaves no connection behind, so later calls find db null and refuse. The problem is worked
    // out by the caller from lastFailureBusy before this runs.
    const auto fail = [this](OpenProblem problem)
    {
        close();
        openProblem = problem;
        return kResultFailed;
    };
    if (!openFile(path))
        return fail(lastFailureBusy ? kBusy : kCannotOpen);
    switch (checkHealth())
    {
    case kHealthy:
        break;
    case kDamaged:
        // With the damaged file out of the way, opening the same path again creates an empty
        // database.
        moveAside(file, path);
        if (keptFileName.isEmpty() || !openFile(path))
            return fail(kCannotOpen);
        break;
    case kUnknown:
        return fail(lastFailureBusy ? kBusy : kCannotOpen);
    }
    sqlite3_stmt* version = nullptr;
    const bool read = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK &&
                      sqlite3_step(version) == SQLITE_ROW;
    // A new file has version 0 and passes the test below; registerClass() stamps it later.
    fileVersion = read ? sqlite3_column_int(version, 0) : 0;
    // The error code is read before finalizing, while it still belongs to the failed read.
    if (!read)
        noteFailure(sqlite3_errcode(db));
    sqlite3_finalize(version);
    if (!read)
        return fail(lastFailureBusy ? kBusy : kCannotOpen);
    // A file with a higher version than this code writes is closed again without any change to its
    // tables.
    if (fileVersion > kSchemaVersion)
        return fail(kNewer);
    return kResultOk;
}

tresult ObjectDatabase::registerClass(MetaClass& recordClass, int32)
{
    // The class name becomes the table name, so it has to be an identifier.
    if (!db || !isIdentifier(recordClass.getName()))
        return kResultFailed;
    // A second registration does nothing and starts no transaction.
    if (findTable(recordClass))
        return kResultOk;
    // The columns are the keys a new record of the class writes; a class that makes no record
    // has no table of its own and only passes its indexes on to its subclasses.
    auto prototype = SharedPtr<Object>::adopt(recordClass.createObject());
    UnknownPtr<IDataRecord> record(static_cast<IObject*>(prototype.get()));
    if (!record)
        return kResultOk;
    WrittenValues written;
    record->write(written);
    Table table{&recordClass, recordClass.getName(), {}};
    for (const auto& [key, value] : written.values)
    {
        // The keys become column names, and "id" is taken by the primary key. The check comes
        // before the transaction, so a refusal has nothing to undo.
        if (!isIdentifier(key.c_str()) || key == "id")
            return kResultFailed;
        table.columns.push_back(key);
    }

    // A new file gets its tables, an older one the columns it lacks: all or nothing.
    if (!execute("BEGIN IMMEDIATE"))
        return kResultFailed;
    // For a class Foo with the keys a and b: CREATE TABLE IF NOT EXISTS "Foo" (id INTEGER PRIMARY
    // KEY, "a", "b"). The columns have no type, so SQLite keeps each value in the type it was
    // bound with.
    std::string create = "CREATE TABLE IF NOT EXISTS " + quoted(table.name) + " (id INTEGER PRIMARY KEY";
    for (const std::string& column : table.columns)
        create += ", " + quoted(column);
    bool ok = execute(create + ")");
    std::vector<std::string> present;
    {
        Statement info(db, "SELECT name FROM pragma_table_info(?)");
        ok = ok && bool(info);
        if (ok)
        {
            sqlite3_bind_text(info.get(), 1, table.name.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(info.get()) == SQLITE_ROW)
                present.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
        }
    }
    // Does nothing for a table just created. In an older one, existing rows have NULL in the added
    // column and read back as an empty value. Columns the class no longer writes stay in the file,
    // unused.
    for (const std::string& column : table.columns)
        if (ok && std::find(present.begin(), present.end(), column) == present.end())
            ok = execute("ALTER TABLE " + quoted(table.name) + " ADD COLUMN " + quoted(column));
    // Part of the same transaction, so the version and the tables change together or not at all.
    ok = ok && execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    if (!ok)
    {
        execute("ROLLBACK");
        return kResultFailed;
    }
    tables.push_back(table);
    // Picks up the indexes asked for before this class was registered, including those of its base
    // classes.
    for (const Index& index : std::vector<Index>(indexes))
        if (recordClass.isKindOf(*index.recordClass))
            applyIndex(tables.back(), index.key);
    return execute("COMMIT") ? kResultOk : kResultFailed;
}

void ObjectDatabase::applyIndex(const Table& table, const std::string& key)
{
    // An index asked for on a base class may name a key that this table lacks; it is passed over.
    // The index is named after table and key, as in Foo_name, and an existing one is left as it
    // is.
    if (hasColumn(table, key))
        execute("CREATE INDEX IF NOT EXISTS " + quoted(table.name + "_" + key) + " ON " + quoted(table.name) +
                " (" + quoted(key) + ")");
}

tresult ObjectDatabase::createIndex(MetaClass& recordClass, const char* key, int32)
{
    if (!db || !isIdentifier(key))
        return kResultFailed;
    // Remembered for classes registered later, while the loop serves those already there; so the
    // order of the two calls does not matter.
    indexes.push_back({&recordClass, key});
    for (const Table& table : tables)
        if (table.recordClass->isKindOf(recordClass))
            applyIndex(table, key);
    return kResultOk;
}

tresult ObjectDatabase::beginTransaction()
{
    // IMMEDIATE takes the write lock now, so a busy file shows here and not halfway through a
    // batch. SQLite does not nest transactions: registering a new class begins its own and fails
    // inside this one.
    return db && execute("BEGIN IMMEDIATE") ? kResultOk : kResultFailed;
}

tresult ObjectDatabase::commit()
{
    if (!db)
        return kResultFailed;
    if (execute("COMMIT"))
        return kResultOk;
    // A commit that could not take its lock leaves the transaction open: it is undone, so that
    // the whole batch can be written again later.
    const bool busy = lastFailureBusy;
    // A failing rollback would note its own code, so the reason of the failed commit is put back
    // afterwards.
    execute("ROLLBACK");
    lastFailureBusy = busy;
    return kResultFailed;
}

// Gives a statement for this exact SQL text, prepared on first use. It stays owned by the list:
// callers reset it after use and never finalize it, which close() does.
sqlite3_stmt* ObjectDatabase::keptStatement(const std::string& sql)
{
    for (const auto& [text, statement] : keptStatements)
        if (text == sql)
            return statement;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK)
    {
        debugWarning("ObjectDatabase: %s\n", sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        return nullptr;
    }
    keptStatements.emplace_back(sql, statement);
    return statement;
}

// Looks for the class itself, not for base classes or subclasses. The pointer leads into the list
// of tables and is not to be kept across open(), which clears it.
const ObjectDatabase::Table* ObjectDatabase::findTable(const MetaClass& recordClass) const
{
    for (const Table& table : tables)
        if (table.recordClass == &recordClass)
            return &table;
    return nullptr;
}

// Goes by the class of the object behind the interface; a record that is no Object has no table.
const ObjectDatabase::Table* ObjectDatabase::tableOf(IDataRecord& record) const
{
    Object* object = Object::castFrom(&record);
    return object ? findTable(object->getMetaClass()) : nullptr;
}

tresult ObjectDatabase::insert(IDataRecord& record)
{
    const Table* table = db ? tableOf(record) : nullptr;
    if (!table)
        return kResultFailed;
    WrittenValues written;
    record.write(written);
    std::string names, marks;
    std::vector<const Variant*> values;
    // Keys without a column are left out, and names, marks and values grow together. The values
    // are pointers into what was written, which has to stay alive until they are bound.
    for (const auto& [key, value] : written.values)
        if (hasColumn(*table, key))
        {
            names += (names.empty() ? "" : ", ") + quoted(key);
            marks += marks.empty() ? "?" : ", ?";
            values.push_back(&value);
        }
    // The keys a and b give INSERT INTO "Foo" ("a", "b") VALUES (?, ?). Records writing the same
    // keys give the same text and so share one kept statement.
    sqlite3_stmt* statement =
        keptStatement("INSERT INTO " + quoted(table->name) + " (" + names + ") VALUES (" + marks + ")");
    if (!statement)
        return kResultFailed;
    for (std::size_t i = 0; i < values.size(); ++i)
        bindValue(statement, int(i) + 1, *values[i]);
    const int code = sqlite3_step(statement);
    // The reset ends the run, so that the statement holds no lock and can be bound again; clearing
    // the bindings frees SQLite's copies of texts and bytes.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (code != SQLITE_DONE)
        return kResultFailed;
    // The id column is SQLite's row id, so the last one given is this record's id. From now on
    // update() and remove() accept the record.
    record.attach(nullptr, sqlite3_last_insert_rowid(db));
    return kResultOk;
}

tresult ObjectDatabase::update(IDataRecord& record)
{
    const Table* table = db ? tableOf(record) : nullptr;
    // Only a record that has been inserted or read has a row to change.
    if (!table || record.getId() == IDataRecord::kNotStored)
        return kResultFailed;
    WrittenValues written;
    record.write(written);
    std::string assignments;
    std::vector<const Variant*> values;
    for (const auto& [key, value] : written.values)
        if (hasColumn(*table, key))
        {
            assignments += (assignments.empty() ? "" : ", ") + quoted(key) + " = ?";
            values.push_back(&value);
        }
    sqlite3_stmt* statement =
        keptStatement("UPDATE " + quoted(table->name) + " SET " + assignments + " WHERE id = ?");
    if (!statement)
        return kResultFailed;
    for (std::size_t i = 0; i < values.size(); ++i)
        bindValue(statement, int(i) + 1, *values[i]);
    // The id's mark comes after all the assignments: with two values it is parameter 3.
    sqlite3_bind_int64(statement, int(values.size()) + 1, record.getId());
    const int code = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // A row that no longer exists changes nothing, and this too is reported as kResultOk.
    return code == SQLITE_DONE ? kResultOk : kResultFailed;
}

tresult ObjectDatabase::remove(IDataRecord& record)
{
    const Table* table = db ? tableOf(record) : nullptr;
    if (!table || record.getId() == IDataRecord::kNotStored)
        return kResultFailed;
    Statement statement(db, "DELETE FROM " + quoted(table->name) + " WHERE id = ?");
    if (!statement)
        return kResultFailed;
    sqlite3_bind_int64(statement.get(), 1, record.getId());
    if (sqlite3_step(statement.get()) != SQLITE_DONE)
        return kResultFailed;
    // The record itself lives on and counts as never stored; it can be inserted again and then
    // gets an id anew.
    record.attach(nullptr, IDataRecord::kNotStored);
    return kResultOk;
}

// Builds all matching records at once and gives a cursor that the caller has to release. Null
// stands for a class without a table, a refused condition and an empty result alike. Only the
// class's own table is read, not those of its subclasses.
IDataCursor* ObjectDatabase::query(MetaClass& recordClass, IExpression* condition)
{
    const Table* table = db ? findTable(recordClass) : nullptr;
    if (!table)
        return nullptr;
    // The id comes first and the columns follow in the table's order; RowValues relies on just
    // this layout.
    std::string sql = "SELECT id";
    for (const std::string& column : table->columns)
        sql += ", " + quoted(column);
    sql += " FROM " + quoted(table->name);
    std::vector<Variant> parameters;
    if (!whereClause(condition, *table, sql, parameters))
        return nullptr;
    // Ordering by id gives the rows in the same order on every run.
    Statement statement(db, sql + " ORDER BY id");
    if (!statement)
        return nullptr;
    for (std::size_t i = 0; i < parameters.size(); ++i)
        statement.bind(int(i) + 1, parameters[i]);
    auto cursor = makeShared<RecordCursor>();
    RowValues row(statement, *table);
    while (sqlite3_step(statement.get()) == SQLITE_ROW)
    {
        // A row whose id is the mark of a record never stored (a file another program wrote)
        // could be neither updated nor removed through its record: it is left out.
        const int64 id = sqlite3_column_int64(statement.get(), 0);
        if (id == IDataRecord::kNotStored)
        {
            debugWarning("ObjectDatabase: \"%s\" has a row with id %lld, which is left out\n",
                         table->name.c_str(), static_cast<long long>(id));
            continue;
        }
        auto object = SharedPtr<Object>::adopt(recordClass.createObject());
        UnknownPtr<IDataRecord> record(static_cast<IObject*>(object.get()));
        if (!record)
            continue;
        // The id does not pass through read(), as it is no key of the record; attaching it
        // afterwards ties the record to its row.
        record->read(row);
        record->attach(nullptr, id);
        cursor->records.emplace_back(static_cast<IDataRecord*>(record.get()));
    }
    return cursor->records.empty() ? nullptr
                                   : static_cast<IDataCursor*>(SharedPtr<RecordCursor>(cursor).detach());
}

// Gives the distinct values of one column without making any records. Rows without a value count
// as one value of their own and arrive as an empty Variant; the order is not fixed.
tresult ObjectDatabase::collectValues(IValueCollector& collector, MetaClass& recordClass, const char* key,
                                      IExpression* condition)
{
    const Table* table = db ? findTable(recordClass) : nullptr;
    // The key goes into the SQL text, so it has to be a column of the table.
    if (!table || !key || !hasColumn(*table, key))
        return kResultFailed;
    std::string sql = "SELECT DISTINCT " + quoted(key) + " FROM " + quoted(table->name);
    std::vector<Variant> parameters;
    if (!whereClause(condition, *table, sql, parameters))
        return kResultFailed;
    Statement statement(db, sql);
    if (!statement)
        return kResultFailed;
    for (std::size_t i = 0; i < parameters.size(); ++i)
        statement.bind(int(i) + 1, parameters[i]);
    while (sqlite3_step(statement.get()) == SQLITE_ROW)
        collector.appendValue(statement.column(0));
    return kResultOk;
}

} // namespace Zyk
