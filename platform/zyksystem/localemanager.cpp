/*
 * Keeps the current language, loads translation tables and shares each one by its id, and passes
 * the printing and scanning of sizes, durations, dates and times on to LocaleTexts. The first
 * language comes from the environment; loadStrings builds the file path from whatever language and
 * folder are set at that moment, so both must be set before the tables are loaded. Loads are
 * counted per table, and the unloadStrings that matches the last load releases it. One mutex
 * guards the language, the folder override and the table list.
 */
#include "platform/zyksystem/localemanager.h"

#include "platform/zyksystem/localetexts.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace Zyk
{

namespace
{

constexpr std::size_t kMaxLanguageLength = 15;
constexpr std::size_t kMaxTableIdLength = 64;
constexpr const char* kDefaultLanguage = "en";
constexpr const char* kTranslationsFolderName = "translations";
constexpr const char* kTableFileExtension = ".strings";

// The first variable that is set and not empty wins, so an empty LC_ALL does not hide LANG.
const char* environmentLocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return nullptr;
}

} // namespace

// languages is declared before language, so the set exists when the pointer into it is taken.
// Elements of a std::set do not move, so later inserts leave the pointer valid.
LocaleManager::LocaleManager()
    : language(&*languages.insert(languageOfLocaleName(environmentLocaleName())).first)
{
}

std::string LocaleManager::languageOfLocaleName(const char* localeName)
{
    if (!localeName)
        return kDefaultLanguage;
    std::string name(localeName);
    // Drops territory, encoding and modifier: "sr@latin" becomes "sr", and "C.UTF-8" becomes "C",
    // which the next test turns into "en".
    name = name.substr(0, name.find_first_of("_.@"));
    if (name.empty() || name == "C" || name == "POSIX" ||
        !isPlainName(name.c_str(), kMaxLanguageLength, false))
        return kDefaultLanguage;
    return name;
}

bool LocaleManager::isPlainName(const char* name, std::size_t maxLength, bool allowDots)
{
    // A leading "." is refused even with allowDots, so ".." cannot become a step in the path that
    // loadStrings builds.
    if (!name || !*name || name[0] == '.')
        return false;
    const std::size_t length = std::strlen(name);
    if (length > maxLength)
        return false;
    for (std::size_t i = 0; i < length; i++)
    {
        const char c = name[i];
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || (allowDots && (c == '.' || c == '~'));
        if (!plain)
            return false;
    }
    return true;
}

const char* LocaleManager::getLanguage() const
{
    std::lock_guard guard(lock);
    return language->c_str();
}

// The code is taken whole, unlike a locale name: "de_DE" stays "de_DE" and names a folder of that
// name. Tables already in the list are not reloaded.
tresult LocaleManager::setLanguage(const char* newLanguage)
{
    if (!isPlainName(newLanguage, kMaxLanguageLength, false))
        return kResultFailed;
    std::lock_guard guard(lock);
    language = &*languages.insert(newLanguage).first;
    return kResultOk;
}

tresult LocaleManager::setVariable(const char* name, const char* value)
{
    return variables.set(name, value) ? kResultOk : kResultFailed;
}

tresult LocaleManager::setTableFolder(const char* folder)
{
    std::lock_guard guard(lock);
    // The flag tells null from "": null brings back the search in folderFor, while "" is an
    // override that makes loadStrings read no file.
    hasTableFolder = folder != nullptr;
    tableFolder = folder ? folder : "";
    return kResultOk;
}

// Reads the folder override, so the caller must hold the lock, as loadStrings does. An empty
// result means that there is no folder to read from.
std::string LocaleManager::folderFor(const void* module) const
{
    if (hasTableFolder)
        return tableFolder;
    if (const char* folder = std::getenv("ZYK_TRANSLATIONS"); folder && *folder)
        return folder;
    // dladdr finds the library that contains the address: for "/opt/app/libx.so" the folder is
    // "/opt/app/translations".
    Dl_info info{};
    if (module && dladdr(module, &info) && info.dli_fname)
    {
        std::string path = info.dli_fname;
        const std::size_t slash = path.rfind('/');
        return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" +
               kTranslationsFolderName;
    }
    return {};
}

// The variables are set even when the table is loaded already. A known id returns the existing
// table with one more load, whichever module asks, so the first module's folder decides.
ITranslationTable* LocaleManager::loadStrings(const void* module, const char* tableId,
                                              const TranslationVariable* newVariables, int32 count)
{
    if (!isPlainName(tableId, kMaxTableIdLength, true))
        return nullptr;
    for (int32 i = 0; newVariables && i < count; i++)
        variables.set(newVariables[i].name, newVariables[i].value);

    std::lock_guard guard(lock);
    for (LoadedTable& loaded : tables)
    {
        if (std::strcmp(loaded.table->getTableId(), tableId) == 0)
        {
            loaded.loads++;
            return loaded.table;
        }
    }
    auto* table = new TranslationTable(tableId, variables);
    const std::string folder = folderFor(module);
    // The default language reads no file. With "de" and the id "player" the path is folder +
    // "/de/player.strings". The table is listed and returned whatever loadFile finds.
    if (!folder.empty() && *language != kDefaultLanguage)
        table->loadFile(folder + "/" + *language + "/" + tableId + kTableFileExtension, *language);
    tables.push_back({table, 1});
    return table;
}

tresult LocaleManager::unloadStrings(ITranslationTable* table)
{
    TranslationTable* released = nullptr;
    {
        std::lock_guard guard(lock);
        for (auto it = tables.begin(); it != tables.end(); ++it)
        {
            if (it->table != table)
                continue;
            // An entry with two loads only drops to one here and stays listed. After erase the
            // iterator is invalid, so the loop has to end.
            if (--it->loads == 0)
            {
                released = it->table;
                tables.erase(it);
            }
            break;
        }
        // With nothing released, the table either has loads left or was never in the list; only
        // the second case is kResultFalse.
        if (!released && std::none_of(tables.begin(), tables.end(),
                                      [table](const LoadedTable& loaded) { return loaded.table == table; }))
            return kResultFalse;
    }
    // Released after the lock is gone, so that the table's cleanup does not run under the
    // manager's mutex.
    if (released)
        released->release();
    return kResultOk;
}

// Adds no load: the pointer is good only while some loadStrings of this id is still unmatched.
ITranslationTable* LocaleManager::getStrings(const char* tableId)
{
    if (!tableId)
        return nullptr;
    std::lock_guard guard(lock);
    for (const LoadedTable& loaded : tables)
        if (std::strcmp(loaded.table->getTableId(), tableId) == 0)
            return loaded.table;
    return nullptr;
}

tresult LocaleManager::printByteSize(char* buffer, int32 size, double bytes)
{
    // On a value that has no text, copyOut still writes "" so that the caller's buffer is
    // terminated, but the answer is kResultFailed.
    auto text = LocaleTexts::byteSize(bytes);
    tresult result = LocaleTexts::copyOut(text.value_or(std::string()), buffer, size);
    return text ? result : kResultFailed;
}

tresult LocaleManager::printDuration(char* buffer, int32 size, double seconds, bool longForm)
{
    auto text = LocaleTexts::duration(seconds, longForm);
    tresult result = LocaleTexts::copyOut(text.value_or(std::string()), buffer, size);
    return text ? result : kResultFailed;
}

tresult LocaleManager::scanDuration(double& seconds, const char* text, int32 mode)
{
    if (!text)
        return kResultFalse;
    auto parsed = LocaleTexts::parseDuration(text, mode);
    if (!parsed)
        return kResultFalse;
    // Written only on success; a text that does not parse leaves the caller's value as it was.
    seconds = *parsed;
    return kResultOk;
}

tresult LocaleManager::printDate(char* buffer, int32 size, const DateTimeData& date, bool longForm)
{
    return LocaleTexts::copyOut(LocaleTexts::date(date, longForm), buffer, size);
}

tresult LocaleManager::printTime(char* buffer, int32 size, const DateTimeData& time)
{
    return LocaleTexts::copyOut(LocaleTexts::time(time), buffer, size);
}

} // namespace Zyk

namespace Zyk
{

ILocaleManager& GetLocaleManager()
{
    // Never destroyed: modules may unload their tables while the process ends.
    static LocaleManager* manager = new LocaleManager;
    return *manager;
}

} // namespace Zyk
