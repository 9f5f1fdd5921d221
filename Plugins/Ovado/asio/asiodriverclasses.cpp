/*
 * Derives a display name from each driver description the manager holds and registers an
 * audio-device class under it, keyed by the driver's class ID. Descriptions that name a generic
 * driver are passed over.
 */
#include "Plugins/Ovado/asio/asiodriverclasses.h"

#include "Plugins/Ovado/asio/asiodrivermanager.h"
#include "platform/zyktext/istring.h"

namespace Zyk
{

namespace
{

String asciiText(const char* text)
{
    String result;
    result.appendCString(kEncodingASCII, text);
    return result;
}

} // namespace

// Cuts the prefix first and then everything from the suffix on: "ASIO Foo ASIO Driver" becomes
// "Foo ASIO Driver" and then "Foo". A description with neither is taken unchanged, and name is
// left untouched when the answer is false.
bool getDriverClassName(String& name, const String& description)
{
    // The operating system's own generic drivers, which no mixer is reached through.
    static const String kSkipped[] = {asciiText("ASIO DirectX Full Duplex Driver"),
                                      asciiText("ASIO Multimedia Driver"),
                                      asciiText("Generic Low Latency ASIO Driver")};
    static const String kPrefix = asciiText("ASIO ");
    static const String kSuffix = asciiText(" ASIO Driver");
    for (const String& skipped : kSkipped)
        if (description.compare(skipped, true) == 0)
            return false;
    name = description;
    if (name.subString(0, kPrefix.length()).compare(kPrefix, true) == 0)
        name.remove(0, kPrefix.length());
    const int32 suffix = name.index(kSuffix, false);
    if (suffix >= 0)
        name.truncate(suffix);
    return true;
}

void registerDriverClasses(ClassFactory& registry, const AsioDriverManager& manager,
                           ClassFactory::CreateFunction create)
{
    for (int32 i = 0; i < manager.countDrivers(); i++)
    {
        // The index stays below countDrivers, so getDriver does not answer null here.
        const AsioDriverDescription* driver = manager.getDriver(i);
        String name;
        if (!getDriverClassName(name, driver->description))
            continue;
        // A class ID registered already is refused (and reported) by the registry; the first stays.
        registry.registerClass(
            {0, driver->clsid, asciiText("AudioDevice"), name, asciiText("ASIO"), String()}, create, nullptr,
            nullptr);
    }
}

} // namespace Zyk
