// Replays a fuzz target's corpus (and every input that once failed, kept beside it) through the
// target's own entry inside an ordinary GoogleTest program, so CI runs it without libFuzzer. A
// target's failed check aborts the program, which fails the test run.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace Zyk::Fuzz
{

using FuzzEntry = int (*)(const uint8_t* data, std::size_t size);

// The number of inputs replayed.
inline int replayCorpus(const std::filesystem::path& corpus, FuzzEntry entry)
{
    EXPECT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int inputs = 0;
    for (const auto& file : std::filesystem::directory_iterator(corpus))
    {
        std::ifstream in(file.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(file.path().string());
        EXPECT_EQ(entry(bytes.data(), bytes.size()), 0);
        inputs++;
    }
    return inputs;
}

} // namespace Zyk::Fuzz
