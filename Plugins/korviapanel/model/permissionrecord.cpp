#include "Plugins/korviapanel/model/permissionrecord.h"

#include <cstring>

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{

constexpr std::size_t kAuxMaskOffset = 3;
constexpr char kAuxPrefix[] = "aux";

// The aux number after the prefix: decimal digits only, no sign, at most what fits; -1 for no
// number, 0 for any number outside what a mask can hold (which answers false).
int parseAuxNumber(const char* digits)
{
    if (*digits == '\0')
        return -1;
    int number = 0;
    for (const char* c = digits; *c; ++c)
    {
        if (*c < '0' || *c > '9')
            return -1;
        if (number <= PermissionRecord::kMaxAux)
            number = number * 10 + (*c - '0');
    }
    return number > PermissionRecord::kMaxAux ? 0 : number;
}

} // namespace

bool PermissionRecord::assign(const void* payload, std::size_t length)
{
    if (!payload || length < kBytes)
        return false;
    std::memcpy(bytes.data(), payload, kBytes);
    return true;
}

bool PermissionRecord::mayChangeAux(int n) const
{
    if (getMixMode() == kMixAll)
        return true;
    if (n < 1 || n > kMaxAux)
        return false;
    const int bit = n - 1;
    return (bytes[kAuxMaskOffset + std::size_t(bit / 8)] >> (bit % 8)) & 1;
}

bool PermissionRecord::answer(const char* name, int32& value) const
{
    const uint8 mode = getMixMode();
    struct Flag
    {
        const char* name;
        bool state;
    };
    const Flag flags[] = {{"none", mode == kMixNone},
                          {"all", mode == kMixAll},
                          {"individualAux", mode == kMixIndividualAux},
                          {"any", mode != kMixNone},
                          {"renameChannels", mayRenameChannels()}};
    if (std::strcmp(name, "mixFlags") == 0)
    {
        value = mode;
        return true;
    }
    for (const Flag& flag : flags)
        if (std::strcmp(name, flag.name) == 0)
        {
            value = flag.state ? 1 : 0;
            return true;
        }
    if (std::strncmp(name, kAuxPrefix, sizeof(kAuxPrefix) - 1) != 0)
        return false;
    const int number = parseAuxNumber(name + sizeof(kAuxPrefix) - 1);
    if (number < 0)
        return false;
    value = mayChangeAux(number) ? 1 : 0;
    return true;
}

} // namespace Vantorin::Quillon
