// The locale manager: the user-interface language, the modules' translation tables and the
// texts of byte sizes, durations, dates and times. Every number it writes is independent of
// the C locale, so a German LC_NUMERIC never changes a decimal point.
//
// Translation tables are UTF-8 files "<folder>/<language>/<table id>.strings", one entry a line:
// scope, a tab, the English key, a tab, the translation. An empty scope field is the entry of
// texts made outside any scope; "\n", "\t" and "\\" stand for a line feed, a tab and a
// backslash; lines starting with "#" and blank lines are skipped. The folder is the one set
// with setTableFolder, else the environment variable ZYK_TRANSLATIONS, else the sub-folder
// "translations" beside the module that loads the table.
//
// Translations and English keys may hold variables "$NAME" (letters, digits and "_"), replaced
// by the process-wide variable of that name at each lookup ("$APPNAME" by the application's
// title); an unknown variable stays as written.
//
// The manager is process-wide; its operations may be called from any thread.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

struct IString;

// A date and time of day as plain fields; no field is range-checked.
struct DateTimeData
{
    int32 year = 1900;
    int32 month = 1;
    int32 day = 1;
    int32 hour = 0;
    int32 minute = 0;
    int32 second = 0;
    int32 millisecond = 0;
};

// A module's translation table for one language. Always installed: without a file for the
// language it answers the English keys themselves, with their variables expanded.
struct ITranslationTable : IUnknown
{
    // Stores in text a new text object (count 1, the caller's): the entry of (scope, key), or
    // the key itself when the table has none; either with its variables expanded. kResultOk
    // for an entry, kResultFalse when the table has no entry, kResultFailed (text null) for a
    // null key. scope null means outside any scope.
    virtual tresult translate(IString** text, const char* scope, const char* key) = 0;
    // The id it was loaded under ("~main" for the main program's table).
    virtual const char* getTableId() const = 0;
    // The language of its entries; "en" when it has none of its own.
    virtual const char* getLanguage() const = 0;

    // {5C0B7E3A-2D4F-4C61-9B8E-1A7F3D2E6C90}
    ZYK_DECLARE_IID(0x5C0B7E3A, 0x2D4F, 0x4C61, 0x9B, 0x8E, 0x1A, 0x7F, 0x3D, 0x2E, 0x6C, 0x90)
};

// A variable of translated texts: name without "$", value in UTF-8.
struct TranslationVariable
{
    const char* name;
    const char* value;
};

struct ILocaleManager : IUnknown
{
    // How scanDuration reads a text; the bits combine.
    enum DurationParseMode : int32
    {
        kDurationClock = 1 << 0,   // "m:ss" and "h:mm:ss"
        kDurationSeconds = 1 << 1, // a number of seconds, with or without " s"
    };

    // The language code ("en", "de"); from the environment (LC_ALL, LC_MESSAGES, LANG) until
    // set; "en" for the C locale. Valid until the next setLanguage.
    virtual const char* getLanguage() const = 0;
    // Applies to tables loaded afterwards. kResultFailed for a code that is not 1 to 15
    // letters, digits, "-" or "_"; the language then stays.
    virtual tresult setLanguage(const char* language) = 0;

    // Sets a process-wide variable of translated texts; a null value removes it.
    // kResultFailed for a name that is not 1 to 64 letters, digits or "_".
    virtual tresult setVariable(const char* name, const char* value) = 0;
    // The folder of translation files (UTF-8 path); null returns to the default.
    virtual tresult setTableFolder(const char* folder) = 0;

    // Loads the table of tableId in the current language for the module (its load address,
    // which finds the default folder), after setting the variables. Loading an id that is
    // loaded already gives the same table and counts one more load. The manager keeps the
    // table until as many unloadStrings; the caller gets no reference. Null only for a table
    // id that is not a plain file name. A file that cannot be read installs the English table;
    // its bad lines are reported to the debug output and skipped.
    virtual ITranslationTable* loadStrings(const void* module, const char* tableId,
                                           const TranslationVariable* variables, int32 count) = 0;
    // Counts one load of the table off; the last releases it. kResultFalse for a table the
    // manager does not hold.
    virtual tresult unloadStrings(ITranslationTable* table) = 0;
    // A loaded table by id, or null; no reference for the caller.
    virtual ITranslationTable* getStrings(const char* tableId) = 0;

    // The texts below are ASCII, written terminated into buffer (size in bytes). kResultFalse
    // when the text was cut to fit; kResultFailed for a missing buffer or a value that is not a
    // finite number (the buffer then holds an empty text when it has room).

    // "512 Bytes", "1.5 KB", "2.3 MB", "1.25 GB" (units of 1024).
    virtual tresult printByteSize(char* buffer, int32 size, double bytes) = 0;
    // Rounded to whole seconds: "0:05", "12:34", "1:02:03"; with longForm "5 s", "12 min 34 s",
    // "1 h 2 min 3 s". Negative durations start with "-".
    virtual tresult printDuration(char* buffer, int32 size, double seconds, bool longForm) = 0;
    // Reads a duration written as printDuration writes it, within the parse mode. kResultFalse
    // when the text is not such a duration; seconds is then unchanged.
    virtual tresult scanDuration(double& seconds, const char* text, int32 mode) = 0;
    // "2024-03-05"; with longForm "5 March 2024" (month numbers outside 1 to 12 give the short
    // form).
    virtual tresult printDate(char* buffer, int32 size, const DateTimeData& date, bool longForm) = 0;
    // "14:05:09".
    virtual tresult printTime(char* buffer, int32 size, const DateTimeData& time) = 0;

    // {E4A1C2B9-7F3D-4E28-A5C6-0B9D8F1E2A73}
    ZYK_DECLARE_IID(0xE4A1C2B9, 0x7F3D, 0x4E28, 0xA5, 0xC6, 0x0B, 0x9D, 0x8F, 0x1E, 0x2A, 0x73)
};

} // namespace Zyk
