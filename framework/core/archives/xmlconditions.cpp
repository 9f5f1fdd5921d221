/*
 * Decides whether the content after a condition is skipped. A static initialiser hands evaluate to
 * XmlParserClient, whose readers then call it with the flag so far. It strips the prefixes from
 * the key, looks up the rest in a rule table and applies the prefixes to the rule's answer.
 */
#include "framework/core/archives/xmlconditions.h"

#include "framework/core/settings/configuration.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "framework/core/archives/xmlparserclient.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace Zyk
{
namespace XmlConditions
{

namespace
{

constexpr const char* kNestedPrefix = "nested:";
constexpr const char* kNotPrefix = "not:";
// What this build answers about itself.
constexpr const char* kPlatform = "win";
constexpr const char* kPlatformArch = "win_x86";
constexpr const char* kPlatform64 = "0";
constexpr const char* kConfig = "release";
constexpr const char* kDefinitionsSection = "XML.Parsers";
constexpr const char* kDefinitionsKey = "definitions";
constexpr int32 kSystemNameSize = 256;

bool takePrefix(const char*& key, const char* prefix)
{
    std::size_t length = std::strlen(prefix);
    if (std::strncmp(key, prefix, length) != 0)
        return false;
    key += length;
    return true;
}

// The whole value is searched for as one piece of text, so "AB" is also found inside "XABY". The
// registry is read on each call.
bool definitionsLack(const char*, const String& value)
{
    String definitions;
    Configuration::Registry::instance().getString(definitions, kDefinitionsSection, kDefinitionsKey);
    return definitions.index(value, false) < 0;
}

// Whether a non-empty value skips, per key.
struct Rule
{
    const char* key;
    bool (*skips)(const char* value, const String& givenValue);
};

// "system" and "language" look for the kept name inside the value, so a value may list several:
// "de fr" keeps the content when the language is "fr".
const Rule kRules[] = {
    {"platform", [](const char* value, const String&) { return strcasecmp(value, kPlatform) != 0; }},
    {"platform_arch", [](const char* value, const String&) { return strcasecmp(value, kPlatformArch) != 0; }},
    {"platform64", [](const char* value, const String&) { return std::strcmp(value, kPlatform64) != 0; }},
    {"config", [](const char* value, const String&) { return strcasecmp(value, kConfig) != 0; }},
    {"system", [](const char* value, const String&) { return !std::strstr(value, getSystemName()); }},
    {"language", [](const char* value, const String&) { return !std::strstr(value, getLanguage()); }},
    {"defined", &definitionsLack},
};

// 1 to skip, 0 to keep, -1 for a key that decides nothing.
int32 decide(const char* key, const char* value, const String& givenValue)
{
    for (const Rule& rule : kRules)
        if (std::strcmp(key, rule.key) == 0)
            return *value && rule.skips(value, givenValue) ? 1 : 0;
    return -1;
}

[[maybe_unused]] const bool installed = (XmlParserClient::setConditionEvaluator(&evaluate), true);

} // namespace

const char* getSystemName()
{
    static const std::string name = []
    {
        char buffer[kSystemNameSize] = {};
        // After a failure the name is empty, which strstr finds in every value, so "system" then
        // keeps the content.
        if (GetSystem().getOSName(buffer, kSystemNameSize) != kResultOk)
            buffer[0] = 0;
        return std::string(buffer);
    }();
    return name.c_str();
}

const char* getLanguage()
{
    static const std::string language = GetLocaleManager().getLanguage();
    return language.c_str();
}

bool evaluate(const String& key, const String& value, bool skipping)
{
    MutableCString keyText(key, kEncodingASCII);
    MutableCString valueText(value, kEncodingASCII);
    const bool before = skipping;
    const char* name = keyText.str();
    const bool nested = takePrefix(name, kNestedPrefix);
    // The order of the prefixes matters: "not:nested:config" leaves "nested:config", which matches
    // no rule.
    const bool negated = takePrefix(name, kNotPrefix);
    int32 decision = decide(name, valueText.str(), value);
    if (decision >= 0)
        skipping = decision == 1;
    // This also applies when no rule matched, so an unknown key after "not:" flips the previous
    // flag.
    if (negated)
        skipping = !skipping;
    // Must follow the negation. With the flag set, "nested:not:config" and the value "debug"
    // decide 1, negate to keep, and still end as skip.
    if (nested && before)
        skipping = true;
    return skipping;
}

} // namespace XmlConditions
} // namespace Zyk
