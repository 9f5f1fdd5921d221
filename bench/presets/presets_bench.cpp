// Store and restore of a 5,000-parameter component as a preset package, beside libzip writing
// and reading the same two members ("metainfo.xml" with the same text, the data member with
// the same bytes) directly. The goal is the ratio: what the preset layers (meta information,
// archive handler, deferred member writes, checked reading) cost over the bare container.
#include "framework/components/component.h"
#include "framework/core/archives/storableobject.h"
#include "framework/core/files/filetype.h"
#include "framework/core/files/url.h"
#include "framework/module/presets/packageinfo.h"
#include "framework/module/presets/presetfile.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/base/iparameter.h"
#include "platform/base/istream.h"
#include "platform/zyktext/variant.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// The parameters, the saved size and the check on loading are built from this count. With a 4-byte
// int32 and 8-byte doubles the state is 4 + 5000 * 8 = 40004 bytes.
constexpr int32 kParameterCount = 5000;

// The component: its state is its parameters' values, written as a count and doubles.
class BenchComponent : public Component, public IStorable
{
public:
    // Adds p0 to p4999 in order, so a parameter's position equals its tag. The constructor itself,
    // saveBytes and loadBytes depend on this when they reach a parameter through at().
    BenchComponent() : Component(String("bench"))
    {
        char name[16];
        for (int32 tag = 0; tag < kParameterCount; ++tag)
        {
            // The longest name, "p4999", takes 6 bytes with its terminator. A count with many more
            // digits would need a larger buffer, as snprintf cuts off what does not fit.
            std::snprintf(name, sizeof(name), "p%d", tag);
            getParams().addFloat(0., 1e6, name, tag);
            // The values run from 0 to 2499.5, inside the range of 0 to 1e6 given above. The false
            // sets them without an update.
            getParams().at(tag)->setValue(Variant(double(tag) * 0.5), false);
        }
    }

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        // Answers for the interface that the class adds and leaves other ids to the base class.
        ZYK_QUERY_INTERFACE(IStorable, iid, object)
        return Component::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Component)

    std::vector<char> saveBytes() const
    {
        // The count lies at offset 0 and value i at 4 + 8 * i, so the last one ends exactly at
        // byte 40004.
        std::vector<char> bytes(sizeof(int32) + sizeof(double) * kParameterCount);
        const int32 count = kParameterCount;
        std::memcpy(bytes.data(), &count, sizeof(count));
        for (int32 i = 0; i < kParameterCount; ++i)
        {
            Variant value;
            getParams().at(i)->getValue(value);
            const double number = value.asDouble();
            // The values begin at offset 4, where a double need not be aligned, so they are copied
            // as bytes and not written through a double pointer. Value 1 fills bytes 12 to 19.
            std::memcpy(bytes.data() + sizeof(int32) + sizeof(double) * std::size_t(i), &number,
                        sizeof(number));
        }
        return bytes;
    }
    // Reads the layout of saveBytes, in the byte order of the machine. Size and count are both
    // checked before the first parameter is set, so refused bytes leave the component as it was.
    bool loadBytes(const char* bytes, std::size_t size)
    {
        int32 count = 0;
        // This has to come before the copies: it ensures that the count and the last value lie
        // inside the buffer. It also refuses the empty vector that readMember returns on failure.
        if (size != sizeof(int32) + sizeof(double) * kParameterCount)
            return false;
        std::memcpy(&count, bytes, sizeof(count));
        if (count != kParameterCount)
            return false;
        for (int32 i = 0; i < kParameterCount; ++i)
        {
            double number = 0;
            std::memcpy(&number, bytes + sizeof(int32) + sizeof(double) * std::size_t(i), sizeof(number));
            getParams().at(i)->setValue(Variant(number), false);
        }
        return true;
    }

    bool getFormat(FileType& format) const override
    {
        format = FileType(String("Bench"), String("bench"), String("application/x-bench"));
        return true;
    }
    bool saveToStream(IStream& stream) const override
    {
        std::vector<char> bytes = saveBytes();
        // The state goes out in one call, and a short write counts as a failure.
        return stream.write(bytes.data(), int32(bytes.size())) == int32(bytes.size());
    }
    bool loadFromStream(IStream& stream) override
    {
        std::vector<char> bytes(sizeof(int32) + sizeof(double) * kParameterCount);
        // The parameters are set only after a full read, because && stops before loadBytes when
        // bytes are missing.
        return stream.read(bytes.data(), int32(bytes.size())) == int32(bytes.size()) &&
               loadBytes(bytes.data(), bytes.size());
    }
};

// Only builds the path. Creating and removing the file is left to the callers.
std::string benchFile(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

Url fileUrl(const std::string& path)
{
    Url url;
    url.setNativePath(String::fromUTF8(path.c_str()), IUrl::kFile);
    return url;
}

// Both the timed store and storedMetaText take their meta information from here, which is how the
// peer comes to write the same text. A key added here reaches both sides.
SharedPtr<PackageInfo> benchMeta()
{
    auto meta = makeShared<PackageInfo>();
    // The access object works on the package info by reference, so the texts set through it are in
    // the object that is returned.
    PresetMetaAttributes access(*meta);
    access.setText(PresetMetaAttributes::kClassNameKey, String("BenchComponent"));
    access.setText(PresetMetaAttributes::kClassVendorKey, String("Vantorin"));
    access.setTitle(String("Bench"));
    return meta;
}

// The text the preset writes as "metainfo.xml", read once from a stored package.
std::string storedMetaText(BenchComponent& component)
{
    const std::string path = benchFile("zyk-bench-meta.preset");
    auto preset = makeShared<PresetFile>(fileUrl(path), benchMeta().get());
    preset->store(static_cast<IStorable*>(&component));
    std::string text;
    if (zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr))
    {
        zip_stat_t info;
        if (zip_stat(archive, "metainfo.xml", 0, &info) == 0)
            if (zip_file_t* member = zip_fopen(archive, "metainfo.xml", 0))
            {
                // zip_stat gives the uncompressed size, so the string can be sized first and
                // filled in place by one read.
                text.resize(std::size_t(info.size));
                zip_fread(member, text.data(), info.size);
                zip_fclose(member);
            }
        zip_close(archive);
    }
    // The file is needed only for its text and goes once the archive is closed.
    std::filesystem::remove(path);
    return text;
}

// Returns the whole uncompressed member, or an empty vector when it is absent or cannot be opened.
std::vector<char> readMember(zip_t* archive, const char* name)
{
    zip_stat_t info;
    std::vector<char> bytes;
    if (zip_stat(archive, name, 0, &info) != 0)
        return bytes;
    zip_file_t* member = zip_fopen(archive, name, 0);
    if (!member)
        return bytes;
    bytes.resize(std::size_t(info.size));
    zip_fread(member, bytes.data(), info.size);
    zip_fclose(member);
    return bytes;
}

// One component is stored and a second one restored, so the restore has its own target. The meta
// information and both preset objects are made inside the loop and count in the time. Each
// iteration stores to the same path.
void presetPackage(benchmark::State& state)
{
    auto component = makeShared<BenchComponent>();
    auto restored = makeShared<BenchComponent>();
    const std::string path = benchFile("zyk-bench.preset");
    for (auto _ : state)
    {
        auto preset = makeShared<PresetFile>(fileUrl(path), benchMeta().get());
        if (!preset->store(static_cast<IStorable*>(component.get())))
            state.SkipWithError("store failed");
        // This preset gets only the url, without the meta information or the object that stored
        // the file, so the restore has to start from the package on disk.
        auto opened = makeShared<PresetFile>(fileUrl(path));
        if (!opened->restore(static_cast<IStorable*>(restored.get())))
            state.SkipWithError("restore failed");
    }
    std::filesystem::remove(path);
}
BENCHMARK(presetPackage)->Name("PresetPackageStoreRestore5000/ours")->Unit(benchmark::kMillisecond);

// The meta text is fetched before the loop, while turning the parameters into bytes and back stays
// inside it, because the preset side does that work in its store and restore too.
void bareLibzip(benchmark::State& state)
{
    auto component = makeShared<BenchComponent>();
    auto restored = makeShared<BenchComponent>();
    const std::string metaText = storedMetaText(*component);
    const std::string path = benchFile("zyk-bench.zip");
    for (auto _ : state)
    {
        std::vector<char> data = component->saveBytes();
        // ZIP_TRUNCATE drops the members of the previous iteration. Without it the names would
        // already exist, and zip_file_add refuses a duplicate unless told to overwrite.
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
        // The last argument, 0, leaves the buffer with its owner. libzip reads it only while
        // closing the archive, so metaText and data must both live until zip_close.
        zip_source_t* meta = zip_source_buffer(archive, metaText.data(), metaText.size(), 0);
        zip_file_add(archive, "metainfo.xml", meta, ZIP_FL_ENC_UTF_8);
        zip_source_t* member = zip_source_buffer(archive, data.data(), data.size(), 0);
        zip_file_add(archive, "data.bench", member, ZIP_FL_ENC_UTF_8);
        // The compression and the writing happen here. The calls above only register the members.
        if (zip_close(archive) != 0)
            state.SkipWithError("write failed");

        zip_t* reader = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
        std::vector<char> readMeta = readMember(reader, "metainfo.xml");
        std::vector<char> readData = readMember(reader, "data.bench");
        zip_close(reader);
        // Nothing else uses the meta bytes, so this keeps their read from being dropped. The data
        // bytes are used by loadBytes.
        benchmark::DoNotOptimize(readMeta.data());
        if (!restored->loadBytes(readData.data(), readData.size()))
            state.SkipWithError("read failed");
    }
    // Removed after the loop, outside the measured time.
    std::filesystem::remove(path);
}
BENCHMARK(bareLibzip)->Name("PresetPackageStoreRestore5000/peer")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
