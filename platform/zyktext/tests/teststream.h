// A byte stream over a std::string for tests: it lives on the test's stack, so every reference
// a user takes must be given back (the count returns to 1 and never reaches 0); it can hand out
// reads in small pieces and can refuse writes beyond a limit.
#pragma once

#include "platform/base/istream.h"
#include "platform/base/refcounted.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Zyk::Test
{

class TestStream final : public RefCounted<IStream>
{
public:
    explicit TestStream(std::string bytes = {}) : data(std::move(bytes)) {}

    std::string data;
    int64 position = 0;
    int32 maxRead = 1 << 30;           // the largest piece one read hands out
    int64 writeLimit = int64(1) << 40; // writes beyond this size fail
    bool seekable = true;

    int32 read(void* buffer, int32 size) override
    {
        int64 left = int64(data.size()) - position;
        int32 n = int32(std::max<int64>(0, std::min<int64>({left, int64(size), int64(maxRead)})));
        std::memcpy(buffer, data.data() + position, std::size_t(n));
        position += n;
        return n;
    }
    int32 write(const void* buffer, int32 size) override
    {
        if (position + size > writeLimit)
            return -1;
        if (std::size_t(position) + std::size_t(size) > data.size())
            data.resize(std::size_t(position) + std::size_t(size));
        std::memcpy(data.data() + position, buffer, std::size_t(size));
        position += size;
        return size;
    }
    int64 tell() override { return position; }
    bool isSeekable() override { return seekable; }
    int64 seek(int64 offset, int32 mode) override
    {
        if (!seekable)
            return -1;
        int64 base = mode == kSeekCur ? position : (mode == kSeekEnd ? int64(data.size()) : 0);
        if (base + offset < 0)
            return -1;
        position = base + offset;
        return position;
    }

    void rewind() { position = 0; }
};

} // namespace Zyk::Test
