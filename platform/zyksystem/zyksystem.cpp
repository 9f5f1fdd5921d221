/*
 * Implements process-wide helpers: a millisecond clock, random identifiers, a 32-bit hash,
 * factories for locks, and access to the signal handler and the main program's load address. Most
 * keep no state between calls. The last two hold their result in a function-local static, which is
 * set up once even when several threads make the first call.
 */
#include "platform/zyksystem/zyksystem.h"

#include "platform/zyksystem/signalhandler.h"
#include "platform/zyksystem/syncprimitive.h"

#include <chrono>
#include <cstring>
#include <link.h>
#include <random>

namespace Zyk
{

uint64 GetSystemTicks()
{
    using namespace std::chrono;
    // steady_clock does not follow changes to the system's date and time.
    return uint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

tresult CreateUID(UIDBytes& uid)
{
    // Filled first and copied to uid at the end, so a failure leaves the caller's value untouched.
    uint8 bytes[16];
    try
    {
        // libstdc++'s random_device reads the kernel's generator (getrandom or /dev/urandom).
        std::random_device device;
        for (int i = 0; i < 16; i += 4)
        {
            uint32 word = device();
            std::memcpy(bytes + i, &word, 4);
        }
    }
    catch (...)
    {
        return kResultFailed;
    }
    // Only the high four bits change: 0xAB becomes 0x4B. Below, the top two bits become 10, so
    // 0xFF becomes 0xBF.
    bytes[6] = uint8((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = uint8((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    // Joined with the first byte highest, whatever the processor's byte order: 01 02 03 04 gives
    // 0x01020304. The version digit thus leads data3.
    uid.data1 = uint32(bytes[0]) << 24 | uint32(bytes[1]) << 16 | uint32(bytes[2]) << 8 | bytes[3];
    uid.data2 = uint16(bytes[4] << 8 | bytes[5]);
    uid.data3 = uint16(bytes[6] << 8 | bytes[7]);
    std::memcpy(uid.data4, bytes + 8, 8);
    return kResultOk;
}

uint32 Hash(uint32 seed, const void* data, int32 size)
{
    // MurmurHash3, 32-bit.
    const auto* bytes = static_cast<const uint8*>(data);
    // Null data or a size of zero or less hashes as empty input, and the result then depends on
    // the seed alone.
    std::size_t length = (data && size > 0) ? std::size_t(size) : 0;
    constexpr uint32 c1 = 0xcc9e2d51, c2 = 0x1b873593;
    auto rotl = [](uint32 x, int r) { return (x << r) | (x >> (32 - r)); };
    uint32 h = seed;
    std::size_t i = 0;
    for (; i + 4 <= length; i += 4)
    {
        // Built byte by byte, so data needs no alignment and the hash is the same on every byte
        // order.
        uint32 k = uint32(bytes[i]) | uint32(bytes[i + 1]) << 8 | uint32(bytes[i + 2]) << 16 |
                   uint32(bytes[i + 3]) << 24;
        k = rotl(k * c1, 15) * c2;
        h = rotl(h ^ k, 13) * 5 + 0xe6546b64;
    }
    uint32 k = 0;
    // Takes the one to three bytes left after the whole words. For 7 bytes, i is 4 and case 3
    // falls through to mix bytes 6, 5 and 4.
    switch (length & 3)
    {
    case 3:
        k ^= uint32(bytes[i + 2]) << 16;
        [[fallthrough]];
    case 2:
        k ^= uint32(bytes[i + 1]) << 8;
        [[fallthrough]];
    case 1:
        k ^= bytes[i];
        h ^= rotl(k * c1, 15) * c2;
    }
    // Without the length, a single zero byte would hash like empty input.
    h ^= uint32(length);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

tresult CreateSyncPrimitive(const UIDBytes& iid, void** object)
{
    if (!object)
        return kResultFailed;
    if (iid != ISyncPrimitive::iid)
    {
        *object = nullptr;
        return kNoInterface;
    }
    *object = static_cast<ISyncPrimitive*>(new SyncPrimitive);
    return kResultOk;
}

tresult CreateAdvancedLock(const UIDBytes& classID, const UIDBytes& iid, void** object)
{
    if (!object)
        return kResultFailed;
    *object = nullptr;
    // The class is tested first, so an unknown class gives kClassNotRegistered whatever the
    // interface ID.
    if (classID != kReadWriteLockClass)
        return kClassNotRegistered;
    if (iid != IAdvancedLock::iid)
        return kNoInterface;
    *object = static_cast<IAdvancedLock*>(new ReadWriteLock);
    return kResultOk;
}

ISignalHandler& GetSignalHandler()
{
    // Never destroyed: modules may still forget their objects while the process ends.
    static SignalHandler* handler = new SignalHandler;
    return *handler;
}

} // namespace Zyk

namespace Zyk
{

const void* GetMainModuleRef()
{
    // The first object the dynamic linker lists is the executable; its first loaded segment
    // starts at the address that dladdr reports as a module's base.
    static const void* reference = []
    {
        const void* base = nullptr;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data)
            {
                // p_vaddr is relative to dlpi_addr, so the sum holds for fixed and relocated
                // executables alike. With no segment at file offset 0, the reference stays null.
                for (int i = 0; i < info->dlpi_phnum; ++i)
                    if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_offset == 0)
                    {
                        *static_cast<const void**>(data) =
                            reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                        break;
                    }
                return 1; // the executable only
            },
            &base);
        return base;
    }();
    return reference;
}

} // namespace Zyk
