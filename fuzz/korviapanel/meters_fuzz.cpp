// What a mixer sends a panel besides parameters: meter packets and the permission record.
// Whatever the bytes, decoding reads nothing past them; a packet that decodes holds values
// between 0 and 1 and only map entries whose ranges lie inside its values; a record answers
// every skin question with 0 or 1 (or its mode) and refuses fewer than seven bytes.
//
// Input: the first byte selects the decoder (low bit clear: meter packet, else permission
// record and then a property name); the rest is the packet or record. The same entry replays
// the corpus in korviapanel_mixer_tests.
#include "Plugins/korviapanel/mixer/meterpacket.h"
#include "Plugins/korviapanel/model/permissionrecord.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzMeters
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Vantorin::Quillon;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void fuzzMeters(const uint8_t* data, std::size_t size)
{
    // A copy of exactly the given length, so the sanitizer sees any read past it.
    std::unique_ptr<uint8_t[]> record(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(record.get(), data, size);
    auto block = std::make_unique<MeterBlock>();
    if (!block->decode(record.get(), size))
    {
        check(block->valueCount == 0 && block->mapCount == 0);
        return;
    }
    check(block->valueCount <= MeterBlock::kMaxValues && block->mapCount <= MeterBlock::kMaxMapEntries);
    for (uint32_t i = 0; i < block->valueCount; i++)
        check(block->values[i] >= 0.f && block->values[i] <= 1.f + 1e-6f);
    for (uint32_t k = 0; k < block->mapCount; k++)
        check(block->covers(block->map[k]));
}

void fuzzPermissions(const uint8_t* data, std::size_t size)
{
    PermissionRecord record;
    const std::size_t recordBytes = size < PermissionRecord::kBytes ? size : PermissionRecord::kBytes;
    std::unique_ptr<uint8_t[]> payload(new uint8_t[recordBytes ? recordBytes : 1]);
    if (recordBytes)
        std::memcpy(payload.get(), data, recordBytes);
    const bool taken = record.assign(payload.get(), recordBytes);
    check(taken == (recordBytes == PermissionRecord::kBytes));
    check(taken || record == PermissionRecord{});
    const std::string name(reinterpret_cast<const char*>(data) + recordBytes, size - recordBytes);
    int32_t value = -1;
    if (record.answer(name.c_str(), value) && std::strcmp(name.c_str(), "mixFlags") != 0)
        check(value == 0 || value == 1);
    for (int n = -1; n <= PermissionRecord::kMaxAux + 1; n++)
        check(!record.mayChangeAux(n) || record.getMixMode() == PermissionRecord::kMixAll ||
              (n >= 1 && n <= PermissionRecord::kMaxAux));
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1)
        fuzzPermissions(data + 1, size - 1);
    else
        fuzzMeters(data + 1, size - 1);
    return 0;
}
