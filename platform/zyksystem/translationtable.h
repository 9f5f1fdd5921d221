// A module's translation table and the process-wide variables its texts expand. Internal to the
// system library; modules reach tables through ILocaleManager.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/ilocalemanager.h"

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Zyk
{

// The variables of translated texts, shared by every table. Any thread.
class TranslationVariables
{
public:
    // False for a name that is not 1 to 64 letters, digits or "_". A null value removes it.
    bool set(const char* name, const char* value);
    // text with each "$NAME" of a known variable replaced by its value.
    std::string expand(const std::string& text) const;

    static bool isNameCharacter(char c);

private:
    mutable std::mutex lock;
    std::map<std::string, std::string, std::less<>> values;
};

class TranslationTable final : public RefCounted<ITranslationTable>
{
public:
    // An English table: no entries of its own. variables must outlive the table.
    TranslationTable(const std::string& tableId, const TranslationVariables& variables);

    // Reads the entries of a translation file (see ILocaleManager). A file that cannot be read
    // leaves the table English and answers false; bad lines are reported to the debug output
    // and skipped.
    bool loadFile(const std::string& path, const std::string& language);
    // Reads entries from text, as loadFile does; origin names it in reports.
    void loadText(const std::string& text, const std::string& origin);

    tresult translate(IString** text, const char* scope, const char* key) override;
    const char* getTableId() const override { return tableId.c_str(); }
    const char* getLanguage() const override { return language.c_str(); }

    // Largest translation file read, in bytes; a bigger one is refused.
    static constexpr std::size_t kMaxFileSizeBytes = 16 * 1024 * 1024;

private:
    std::string tableId;
    std::string language = "en";
    const TranslationVariables& variables;
    // Keyed by scope, a unit separator and the key.
    std::unordered_map<std::string, std::string> entries;

    static std::string entryKey(const char* scope, const char* key);
};

} // namespace Zyk
