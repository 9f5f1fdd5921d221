// The process-wide locale manager behind GetLocaleManager. Internal to the system library.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/translationtable.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Zyk
{

class LocaleManager final : public Uncounted<ILocaleManager>
{
public:
    LocaleManager();

    const char* getLanguage() const override;
    tresult setLanguage(const char* language) override;
    tresult setVariable(const char* name, const char* value) override;
    tresult setTableFolder(const char* folder) override;
    ITranslationTable* loadStrings(const void* module, const char* tableId,
                                   const TranslationVariable* variables, int32 count) override;
    tresult unloadStrings(ITranslationTable* table) override;
    ITranslationTable* getStrings(const char* tableId) override;

    tresult printByteSize(char* buffer, int32 size, double bytes) override;
    tresult printDuration(char* buffer, int32 size, double seconds, bool longForm) override;
    tresult scanDuration(double& seconds, const char* text, int32 mode) override;
    tresult printDate(char* buffer, int32 size, const DateTimeData& date, bool longForm) override;
    tresult printTime(char* buffer, int32 size, const DateTimeData& time) override;

    // The language of a locale name from the environment ("de_DE.UTF-8" gives "de"); "en" for
    // "C", "POSIX", an empty or a malformed name.
    static std::string languageOfLocaleName(const char* localeName);
    // A language code or table id that may name a file: no separators, no leading ".".
    static bool isPlainName(const char* name, std::size_t maxLength, bool allowDots);

private:
    struct LoadedTable
    {
        TranslationTable* table;
        int32 loads;
    };

    mutable std::mutex lock;
    // Every language ever set, so that getLanguage's pointers stay valid.
    std::set<std::string> languages;
    const std::string* language;
    std::string tableFolder;
    bool hasTableFolder = false;
    TranslationVariables variables;
    std::vector<LoadedTable> tables;

    std::string folderFor(const void* module) const;
};

} // namespace Zyk
