/*
 * Loads a module's translations from tab-separated text and answers lookups by scope and key.
 * Loading splits the text into lines, undoes the escapes in key and translation, and stores each
 * pair under one combined string; a lookup builds the same string, expands "$NAME" variables in
 * what it finds and returns a new string object. The variables are shared between tables and
 * guarded by their own lock. The entries have no lock, so loading must be finished before other
 * threads translate.
 */
#include "platform/zyksystem/translationtable.h"

#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/istring.h"
#include "platform/zyktext/zyktext.h"

#include <fstream>

namespace Zyk
{

namespace
{

constexpr std::size_t kMaxVariableNameLength = 64;
// Separates scope and key in the entry map; never part of a scope name.
constexpr char kScopeSeparator = '\x1f';

// Undoes the escapes of a field: "\n", "\t" and "\\"; any other backslash stays as written.
std::string unescape(const std::string& field)
{
    // Scans left to right and skips both characters of an escape, so a doubled backslash followed
    // by "n" gives one backslash and an "n", not a line break. A lone backslash at the end is
    // kept.
    std::string result;
    result.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); i++)
    {
        char c = field[i];
        if (c == '\\' && i + 1 < field.size())
        {
            char next = field[i + 1];
            if (next == 'n' || next == 't' || next == '\\')
            {
                result += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                i++;
                continue;
            }
        }
        result += c;
    }
    return result;
}

// Lines count from 1; loadFile passes 0 for a problem with the whole file.
void report(const std::string& origin, std::size_t lineNumber, const char* problem)
{
    std::string text =
        "Translation table " + origin + ":" + std::to_string(lineNumber) + ": " + problem + "\n";
    DebugPrintCString(text.c_str());
}

} // namespace

//------------------------------------------------------------------------------------------------
// TranslationVariables
//------------------------------------------------------------------------------------------------

bool TranslationVariables::isNameCharacter(char c)
{
    // Plain ASCII ranges, independent of the locale: a byte of a multi-byte UTF-8 character ends a
    // name.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool TranslationVariables::set(const char* name, const char* value)
{
    if (!name || !*name)
        return false;
    std::string_view view(name);
    if (view.size() > kMaxVariableNameLength)
        return false;
    for (char c : view)
        if (!isNameCharacter(c))
            return false;
    // The name is checked before the lock is taken; a refused name changes nothing.
    std::lock_guard guard(lock);
    if (value)
        values[std::string(view)] = value;
    else if (auto found = values.find(view); found != values.end())
        values.erase(found);
    return true;
}

std::string TranslationVariables::expand(const std::string& text) const
{
    if (text.find('$') == std::string::npos)
        return text;
    // Held for the whole text, so one expansion never mixes values from before and after a set().
    std::lock_guard guard(lock);
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        if (text[i] != '$')
        {
            result += text[i++];
            continue;
        }
        // Takes the longest run of name characters: "$USERs" looks up "USERs", not "USER". With
        // USER set to "Ann", "Hi $USER!" becomes "Hi Ann!".
        std::size_t end = i + 1;
        while (end < text.size() && isNameCharacter(text[end]))
            end++;
        auto found = values.find(std::string_view(text).substr(i + 1, end - i - 1));
        // An unknown name, or a "$" with no name after it, is copied as written. Inserted values
        // are not scanned again, so a value that contains "$" cannot start a loop.
        if (end > i + 1 && found != values.end())
            result += found->second;
        else
            result.append(text, i, end - i);
        i = end;
    }
    return result;
}

//------------------------------------------------------------------------------------------------
// TranslationTable
//------------------------------------------------------------------------------------------------

TranslationTable::TranslationTable(const std::string& tableId, const TranslationVariables& variables)
    : tableId(tableId), variables(variables)
{
}

// A null scope and an empty one give the same string. The key must not be null; translate checks
// that first.
std::string TranslationTable::entryKey(const char* scope, const char* key)
{
    std::string result = scope ? scope : "";
    result += kScopeSeparator;
    result += key;
    return result;
}

bool TranslationTable::loadFile(const std::string& path, const std::string& fileLanguage)
{
    // Opened at the end so that tellg gives the size, and in binary so that the size matches the
    // bytes read.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    if (size < 0 || std::size_t(size) > kMaxFileSizeBytes)
    {
        report(path, 0, "refused: the file is larger than 16 MB");
        return false;
    }
    file.seekg(0);
    std::string text(std::size_t(size), '\0');
    if (!file.read(text.data(), size))
    {
        report(path, 0, "could not be read");
        return false;
    }
    // Set only after the whole file was read, so a failed load leaves the language as it was.
    language = fileLanguage;
    loadText(text, path);
    return true;
}

// Adds to the entries already present; nothing is cleared first.
void TranslationTable::loadText(const std::string& text, const std::string& origin)
{
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // For a last line without a line break this passes the end of the text and stops the loop.
        start = end + 1;
        lineNumber++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The byte order mark goes before the tests below, or a "#" on the first line would not be
        // seen as a comment.
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        if (line.empty() || line[0] == '#')
            continue;

        const std::size_t firstTab = line.find('\t');
        const std::size_t secondTab =
            firstTab == std::string::npos ? firstTab : line.find('\t', firstTab + 1);
        // Exactly two tabs are accepted; a tab inside a key or translation has to be written as
        // "\t".
        if (secondTab == std::string::npos || line.find('\t', secondTab + 1) != std::string::npos)
        {
            report(origin, lineNumber, "expected scope, key and translation separated by two tabs");
            continue;
        }
        const std::string scope = line.substr(0, firstTab);
        const std::string key = unescape(line.substr(firstTab + 1, secondTab - firstTab - 1));
        // A separator inside a scope could make two different pairs of scope and key share one
        // entry.
        if (scope.find(kScopeSeparator) != std::string::npos || key.empty())
        {
            report(origin, lineNumber, "bad scope or empty key");
            continue;
        }
        // emplace keeps the first entry when a scope and key come twice. An empty translation is
        // stored and counts as found.
        entries.emplace(entryKey(scope.empty() ? nullptr : scope.c_str(), key.c_str()),
                        unescape(line.substr(secondTab + 1)));
    }
}

tresult TranslationTable::translate(IString** text, const char* scope, const char* key)
{
    if (!text)
        return kResultFailed;
    *text = nullptr;
    if (!key)
        return kResultFailed;

    // Without an entry the key itself serves as the text, with its variables expanded too, and
    // kResultFalse tells the caller so.
    const auto found = entries.find(entryKey(scope, key));
    const bool hasEntry = found != entries.end();
    const std::string expanded = variables.expand(hasEntry ? found->second : std::string(key));

    IString* result = CreateString(nullptr, 0);
    if (!result)
        return kResultFailed;
    result->appendCString(kEncodingUTF8, expanded.data(), int32(expanded.size()));
    *text = result;
    return hasEntry ? kResultOk : kResultFalse;
}

} // namespace Zyk
