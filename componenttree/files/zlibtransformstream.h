// ZlibTransformStream: the compressing and decompressing stream of the compressed file commands.
// An inflating stream takes the zlib bytes of a compressed download through write and writes
// what they inflate to onto its target; it stops with an error past its byte limit, so a small
// download cannot fill the disk. A deflating stream reads its source and hands out the zlib
// stream of those bytes through read (a compressed upload).
//
// It holds a reference to the stream it wraps. One thread at a time, like every stream.
#pragma once

#include "framework/core/objects/unknown.h"
#include "platform/base/istream.h"
#include "platform/base/sharedptr.h"

#include <memory>

namespace Vantorin::QX
{

class ZlibTransformStream : public Zyk::Unknown, public Zyk::IStream
{
public:
    static Zyk::SharedPtr<ZlibTransformStream> inflating(Zyk::IStream& target, Zyk::int64 maxBytes);
    static Zyk::SharedPtr<ZlibTransformStream> deflating(Zyk::IStream& source);
    ~ZlibTransformStream() override;
    ZlibTransformStream(const ZlibTransformStream&) = delete;
    ZlibTransformStream& operator=(const ZlibTransformStream&) = delete;

    // Inflating: true once the zlib stream has ended, so that a cut-off download is not taken
    // for a whole one.
    bool isComplete() const { return ended; }
    // The bytes written to the target (inflating) or read from the source (deflating).
    Zyk::int64 getPlainBytes() const { return plainBytes; }
    Zyk::IStream* getWrapped() const { return wrapped.get(); }

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    // Deflating only: the next compressed bytes, 0 at the end, -1 when the source fails.
    Zyk::int32 read(void* buffer, Zyk::int32 size) override;
    // Inflating only: all bytes taken, or -1 for damaged data, bytes after the stream's end,
    // output past the limit or a failing target. After -1 every write fails.
    Zyk::int32 write(const void* buffer, Zyk::int32 size) override;
    // The compressed bytes passed so far.
    Zyk::int64 tell() override { return packedBytes; }
    bool isSeekable() override { return false; }
    Zyk::int64 seek(Zyk::int64, Zyk::int32) override { return packedBytes; }

private:
    struct Codec;
    ZlibTransformStream(Zyk::IStream& wrapped, bool inflate, Zyk::int64 maxBytes);

    Zyk::SharedPtr<Zyk::IStream> wrapped;
    std::unique_ptr<Codec> codec;
    bool inflate;
    bool ended = false;
    bool failed = false;
    Zyk::int64 maxBytes;
    Zyk::int64 plainBytes = 0;
    Zyk::int64 packedBytes = 0;

    Zyk::int32 deflateInto(unsigned char* out, Zyk::int32 size);
};

} // namespace Vantorin::QX
