// The documents of a preset package that anybody may have written: "metainfo.xml" read into a
// PackageInfo and "presetparts.xml" read into a PresetPartList, each from the same bytes. What
// loads holds only what its reader accepts (parts are PresetParts) and is written and read
// again to the same number of entries and parts.
//
// The same entry replays the corpus in preset_tests.
#include "framework/core/archives/xmlarchive.h"
#include "framework/core/containers/memorystream.h"
#include "framework/module/presets/packageinfo.h"
#include "framework/module/presets/presetpart.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzPresetDocuments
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

SharedPtr<MemoryStream> streamOf(const uint8_t* data, std::size_t size)
{
    auto stream = makeShared<MemoryStream>();
    if (size > std::size_t(std::numeric_limits<int32>::max()))
        size = std::size_t(std::numeric_limits<int32>::max());
    stream->write(data, int32(size));
    stream->seek(0, IStream::kSeekSet);
    return stream;
}

// Writes the object and reads it back into a fresh one.
template <class Type>
SharedPtr<Type> writtenAndRead(const Type& object, const char* rootName)
{
    auto stream = makeShared<MemoryStream>();
    XmlArchive writer(*stream, nullptr, CString());
    check(writer.saveObject(rootName, object));
    stream->seek(0, IStream::kSeekSet);
    auto again = makeShared<Type>();
    XmlArchive reader(*stream, nullptr, CString());
    check(reader.loadObject(rootName, *again));
    return again;
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    auto info = makeShared<PackageInfo>();
    SharedPtr<MemoryStream> input = streamOf(data, size);
    XmlArchive metaReader(*input, nullptr, CString());
    if (metaReader.loadObject(PackageInfo::kRootName, *info))
        check(writtenAndRead(*info, PackageInfo::kRootName)->countAttributes() == info->countAttributes());

    auto parts = makeShared<PresetPartList>();
    input->seek(0, IStream::kSeekSet);
    XmlArchive partsReader(*input, nullptr, CString());
    if (partsReader.loadObject(PresetPartList::kRootName, *parts))
    {
        for (int32 i = 0; i < parts->count(); ++i)
            check(parts->at(i) && parts->at(i)->isClass(PresetPart::kClass));
        check(writtenAndRead(*parts, PresetPartList::kRootName)->count() == parts->count());
    }
    return 0;
}
