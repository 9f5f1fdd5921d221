/*
 * Binds each text to the scope current at its construction, but reads the table only at lookup, so
 * static texts may be built before a table is set.
 */
#include "framework/core/text/localstring.h"

#include "platform/zyksystem/ilocalemanager.h"

namespace Zyk
{

namespace
{

// Module-wide: the framework is linked into each module with hidden symbols, so every module has
// its own scope and table.
const char* currentScope = nullptr;
ITranslationTable* stringTable = nullptr;

} // namespace

LocalString::LocalString(const char* key) : scope(currentScope), key(key ? key : "") {}

void LocalString::beginScope(const char* name)
{
    currentScope = name;
}

void LocalString::endScope()
{
    currentScope = nullptr;
}

const char* LocalString::getCurrentScope()
{
    return currentScope;
}

void LocalString::setStringTable(ITranslationTable* table)
{
    stringTable = table;
}

ITranslationTable* LocalString::getStringTable()
{
    return stringTable;
}

bool LocalString::lookUp(ITranslationTable* table) const
{
    IString* text = nullptr;
    const tresult status = table->translate(&text, scope, key);
    // The text is adopted, so it is released after copying; a null one leaves the cache untouched.
    if (text)
    {
        auto held = SharedPtr<IString>::adopt(text);
        translation = String(held.get());
    }
    return status == kResultFalse;
}

const String& LocalString::getTranslated(ITranslationTable* fallback) const
{
    if (!translation.isEmpty())
        return translation;
    // A non-empty key cached here stays, even if a table is set later.
    if (!stringTable)
    {
        translation = String(key);
        return translation;
    }
    // The fallback's text, if any, overwrites what the first lookup stored.
    if (lookUp(stringTable) && fallback)
        lookUp(fallback);
    return translation;
}

} // namespace Zyk
