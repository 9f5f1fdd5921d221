// LocalString: a user-visible text written in English in the code and translated at run time.
// It records its English key and the translation scope in force when it was made, and asks the
// module's translation table for (scope, key) on first use, keeping the answer for the rest of
// the run.
//
// Most are static objects of a source file, bracketed by a scope:
//     ZYK_BEGIN_LOCAL_STRINGS("Media")
//     LocalString kMono("Mono");
//     ZYK_END_LOCAL_STRINGS
//
// The scope and the table are module-wide: each module that carries the framework has its own.
// Static initialisers set the scope one after the other; texts are looked up on the main thread.
#pragma once

#include "platform/zyktext/string.h"

namespace Zyk
{

struct ITranslationTable;

class LocalString
{
public:
    // Both texts are static literals that outlive the object.
    explicit LocalString(const char* key);

    // Sets and clears the module's current scope.
    static void beginScope(const char* name);
    static void endScope();
    static const char* getCurrentScope();

    // The module's translation table, not held: the module loads and unloads it.
    static void setStringTable(ITranslationTable* table);
    static ITranslationTable* getStringTable();
    static void resetStringTable() { setStringTable(nullptr); }

    // getTranslated without a fallback table.
    const String& getText() const { return getTranslated(nullptr); }
    // The cached translation, looked up on first use: without a module table the key itself;
    // else the table's answer, and the fallback table's when the module table has no entry.
    // An empty translation is looked up again on the next use.
    const String& getTranslated(ITranslationTable* fallback) const;

    const char* getKey() const { return key; }
    // Null when the text was made outside any scope.
    const char* getScope() const { return scope; }

    operator const String&() const { return getText(); }

    // Opens a scope during static initialisation (see ZYK_BEGIN_LOCAL_STRINGS).
    struct ScopeBegin
    {
        explicit ScopeBegin(const char* name) { beginScope(name); }
    };
    struct ScopeEnd
    {
        ScopeEnd() { endScope(); }
    };

private:
    const char* scope;
    const char* key;
    mutable String translation;

    // Asks table into the cache; true when the table has no entry (status 1).
    bool lookUp(ITranslationTable* table) const;
};

// The scope markers are numbered by __COUNTER__, not by line: sources compiled as one translation
// unit may have markers on one line.
#define ZYK_LOCAL_STRINGS_CONCAT2(a, b) a##b
#define ZYK_LOCAL_STRINGS_CONCAT(a, b) ZYK_LOCAL_STRINGS_CONCAT2(a, b)
#define ZYK_BEGIN_LOCAL_STRINGS(scope)                                                                       \
    static const ::Zyk::LocalString::ScopeBegin ZYK_LOCAL_STRINGS_CONCAT(localStringScopeBegin,              \
                                                                         __COUNTER__)(scope);
#define ZYK_END_LOCAL_STRINGS                                                                                \
    static const ::Zyk::LocalString::ScopeEnd ZYK_LOCAL_STRINGS_CONCAT(localStringScopeEnd, __COUNTER__);

} // namespace Zyk
