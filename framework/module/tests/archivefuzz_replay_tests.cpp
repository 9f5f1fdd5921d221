// Replays the fuzz corpora of the archive readers (and every input that once failed, kept
// beside them) through the fuzz targets' own entries, so CI runs them without libFuzzer.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int ZykFuzzBinaryArchive(const uint8_t* data, std::size_t size);
extern "C" int ZykFuzzXmlArchive(const uint8_t* data, std::size_t size);
extern "C" int ZykFuzzJsonArchive(const uint8_t* data, std::size_t size);

namespace
{

using Entry = int (*)(const uint8_t*, std::size_t);

int replay(const std::filesystem::path& corpus, Entry entry)
{
    EXPECT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int inputs = 0;
    for (const auto& file : std::filesystem::directory_iterator(corpus))
    {
        std::ifstream in(file.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(entry(bytes.data(), bytes.size()), 0) << file.path();
        inputs++;
    }
    return inputs;
}

} // namespace

TEST(ArchiveFuzzCorpus, EveryInputReadsSafely)
{
    const std::filesystem::path corpus = ZYK_ARCHIVE_FUZZ_CORPUS;
    EXPECT_GE(replay(corpus / "binary", ZykFuzzBinaryArchive), 5);
    EXPECT_GE(replay(corpus / "xml", ZykFuzzXmlArchive), 5);
    EXPECT_GE(replay(corpus / "json", ZykFuzzJsonArchive), 5);
}
