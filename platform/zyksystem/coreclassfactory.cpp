/*
 * Builds a class factory from a module's class-info bundle. The static create filters the bundle's
 * records and keeps a pointer and an identifier for those that pass; the factory then lists them
 * by index and finds them by identifier. Creating an instance makes no object of the module
 * itself: it wraps the matching record in a holder, through which the caller reaches the record's
 * own create function. The records are pointed to and not copied, so the module must stay loaded
 * as long as the factory or a holder is in use.
 */
#include "platform/zyksystem/coreclassfactory.h"

#include "platform/zyktext/hexdigit.h"
#include "platform/zyktext/string.h"

#include <cstring>

namespace Zyk
{

namespace
{

class ClassInfoHolder final : public RefCounted<IClassInfoHolder>
{
public:
    explicit ClassInfoHolder(const Core::Plugins::ClassInfo* info) : info(info) {}
    const Core::Plugins::ClassInfo* getClassInfo() override { return info; }

private:
    const Core::Plugins::ClassInfo* const info; // the module's constant record
};

constexpr const char* kVendorKey = "vendor=";

} // namespace

// Digits are read in pairs from left to right, and classID is written only after the whole text
// has passed, so a refused text leaves it unchanged.
bool CoreClassFactory::parseClassUID(const char* text, UIDBytes& classID)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    constexpr size_t kLength = 38;
    if (!text || std::strlen(text) != kLength || text[0] != '{' || text[kLength - 1] != '}')
        return false;
    uint8 bytes[16] = {};
    size_t count = 0;
    for (size_t i = 1; i < kLength - 1;)
    {
        // The brace at 0 and groups of 8, 4, 4 and 4 digits put the dashes at 9, 14, 19 and 24.
        // The groups have even lengths, so a pair cannot straddle a dash, and the last pair, at 35
        // and 36, ends before the closing brace.
        if (i == 9 || i == 14 || i == 19 || i == 24)
        {
            if (text[i++] != '-')
                return false;
            continue;
        }
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0 || count >= sizeof bytes)
            return false;
        bytes[count++] = uint8(high << 4 | low);
        i += 2;
    }
    if (count != sizeof bytes)
        return false;
    // The first three groups are numbers with their high byte first: "12345678" gives the bytes 12
    // 34 56 78 and so 0x12345678. The last eight bytes are passed on one by one.
    classID = UIDBytes(uint32(bytes[0]) << 24 | uint32(bytes[1]) << 16 | uint32(bytes[2]) << 8 | bytes[3],
                       uint16(bytes[4] << 8 | bytes[5]), uint16(bytes[6] << 8 | bytes[7]), bytes[8], bytes[9],
                       bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return true;
}

SharedPtr<CoreClassFactory> CoreClassFactory::create(const Core::Plugins::ClassInfoBundle& bundle,
                                                     std::vector<std::string>& skipped)
{
    auto factory = makeShared<CoreClassFactory>();
    if (bundle.count <= 0 || !bundle.classes)
    {
        skipped.push_back("its class-info bundle lists no class");
        return {};
    }
    for (int32 i = 0; i < bundle.count; i++)
    {
        const Core::Plugins::ClassInfo* info = bundle.classes[i];
        const std::string which = "class " + std::to_string(i);
        if (!info)
        {
            // The list ends at its null pointer: what the count claims beyond it is not there.
            skipped.push_back(which + " skipped: the bundle's class list ends before its count");
            break;
        }
        bool known = false;
        // A null category matches nothing, so a class kept below has a category that is not null.
        for (const char* category : kKnownCategories)
            known = known || (info->category && std::strcmp(info->category, category) == 0);
        if (!known || !info->create)
        {
            skipped.push_back(which + " skipped: " +
                              (info->create
                                   ? "category \"" + std::string(info->category ? info->category : "") +
                                         "\" is none the program asks for"
                                   : std::string("no create function")));
            continue;
        }
        UIDBytes classID;
        // A class without a UID is created by the interface's identifier itself.
        if (!info->classUID || !*info->classUID)
            classID = IClassInfoHolder::iid;
        else if (!parseClassUID(info->classUID, classID))
        {
            skipped.push_back(which + " skipped: malformed class UID");
            continue;
        }
        factory->classes.push_back({info, classID});
    }
    // The key must open the attribute text, and what follows it is taken to the end: "vendor=abc"
    // gives "abc".
    if (bundle.attributes && std::strncmp(bundle.attributes, kVendorKey, std::strlen(kVendorKey)) == 0)
        factory->vendor = bundle.attributes + std::strlen(kVendorKey);
    // The reasons collected in skipped reach the caller even when the result is null.
    if (factory->classes.empty())
        return {};
    return factory;
}

// Among classes with equal identifiers the first in bundle order is used.
tresult CoreClassFactory::createInstance(const UIDBytes& classID, const UIDBytes& iid, void** object)
{
    if (!object)
        return kResultFailed;
    for (const CoreClass& each : classes)
    {
        if (each.classID != classID)
            continue;
        auto holder = makeShared<ClassInfoHolder>(each.info);
        // The local reference ends with this call; the one queryInterface hands out in object
        // keeps the holder alive.
        return holder->queryInterface(iid, object);
    }
    return kClassNotRegistered;
}

void CoreClassFactory::getVersion(ModuleVersion& version)
{
    version.vendor = String::fromUTF8(vendor.c_str());
}

bool CoreClassFactory::getClassDescription(ClassDesc& description, int32 index)
{
    if (index < 0 || index >= getNumClasses())
        return false;
    const CoreClass& each = classes[size_t(index)];
    description.flags = int32(each.info->flags);
    description.classID = each.classID;
    // No null check is needed here, unlike for the name and the description: create keeps no class
    // without a known category.
    description.category = String::fromUTF8(each.info->category);
    description.name = String::fromUTF8(each.info->name ? each.info->name : "");
    description.subCategory = String();
    description.description = String::fromUTF8(each.info->description ? each.info->description : "");
    return true;
}

} // namespace Zyk
