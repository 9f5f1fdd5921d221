// Package reading from bytes that anybody may have written: the zip container, its central
// directory and the members. A package either is refused as a whole or every member it lists
// has a confined name and reads back with exactly its listed size (or not at all, when its
// bytes are damaged).
//
// The same entry replays the corpus in zyksystem_tests.
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/confinedpath.h"
#include "platform/zyksystem/ipackagefile.h"

#include <cstdint>
#include <cstdlib>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzPackage
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    // Small limits, so the fuzzer reaches them.
    const PackageLimits limits{64, 1 << 20, 4 << 20};
    IPackageFile* opened = nullptr;
    if (OpenPackageMemory(&opened, data, int64(size), &limits) != kResultOk)
    {
        check(opened == nullptr);
        return 0;
    }
    auto package = SharedPtr<IPackageFile>::adopt(opened);
    check(package->countMembers() <= limits.maxMembers);
    int64 total = 0;
    for (int32 index = 0; index < package->countMembers(); ++index)
    {
        char name[1024];
        if (!package->getMemberName(index, name, sizeof(name)))
            continue;
        check(isConfinedMemberName(name));
        const int64 memberSize = package->getMemberSize(index);
        check(memberSize >= 0 && memberSize <= limits.maxMemberBytes);
        total += memberSize;
        SystemUrl url;
        url.path = name;
        auto stream = SharedPtr<IStream>::adopt(package->getFileSystem()->openStream(url, 6));
        if (!stream)
            continue;
        int64 read = 0;
        char chunk[4096];
        for (int32 count; (count = stream->read(chunk, sizeof(chunk))) > 0;)
            read += count;
        check(read == memberSize);
    }
    check(total <= limits.maxTotalBytes);
    return 0;
}
