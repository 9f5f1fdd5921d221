// MemoryStream: the framework's reference-counted in-memory stream, an IMemoryStream around the
// portable Core::IO::MemoryStream with a growable owned buffer. The archives write into it
// with the grow step 1024. Not synchronised: one thread uses a stream at a time (the
// reference count alone is atomic).
#pragma once

#include "framework/core/portable/memorystream.h"
#include "framework/core/objects/unknown.h"
#include "platform/base/istream.h"

namespace Zyk
{

class MemoryStream : public Unknown, public IMemoryStream
{
public:
    static constexpr int32 kDefaultGrowStep = 1024;

    // An empty owned buffer; a grow step below 1 means it never grows.
    explicit MemoryStream(int32 growStep = kDefaultGrowStep) : stream(growStep) {}

    // The stream itself, for what IMemoryStream does not offer (setSize, the block).
    Core::IO::MemoryStream& getStream() { return stream; }
    const Core::IO::MemoryStream& getStream() const { return stream; }

    // Answers IStream and IMemoryStream with the same part, else as Unknown.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    // IStream
    int32 read(void* buffer, int32 size) override { return stream.read(buffer, size); }
    int32 write(const void* buffer, int32 size) override { return stream.write(buffer, size); }
    int64 tell() override { return stream.tell(); }
    bool isSeekable() override { return true; }
    int64 seek(int64 offset, int32 mode) override { return stream.seek(offset, mode); }

    // IMemoryStream
    const void* getDataPointer() const override { return stream.getBlock().getData(); }
    int64 getDataSize() const override { return stream.getSize(); }

private:
    Core::IO::MemoryStream stream;
};

} // namespace Zyk
