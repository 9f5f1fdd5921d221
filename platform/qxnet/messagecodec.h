// The byte level of JM and ZM message bodies: a ZM body is the JSON text of a JM body as one
// zlib stream (RFC 1950). Each thread has its own codec, created on first use and freed when the
// thread ends; deflate and inflate streams are reset after every body, never re-created.
#pragma once

#include "platform/base/export.h"
#include "platform/base/types.h"
#include "platform/qxnet/bytebuffer.h"

#include <cstddef>

namespace Vantorin::QX
{

// Inflating a peer's body stops with an error past this many bytes.
constexpr std::size_t kMaxInflatedBytes = 32u << 20;

class QXNET_API MessageCodec
{
public:
    static MessageCodec& forCurrentThread();

    // Appends the zlib stream of data to out; false when zlib fails.
    bool compress(const void* data, std::size_t length, ByteBuffer& out);
    // Replaces out with the inflated bytes; false on a damaged or truncated stream, trailing
    // bytes after its end, or more than maxBytes of output (out is then empty).
    bool inflate(const void* data, std::size_t length, ByteBuffer& out,
                 std::size_t maxBytes = kMaxInflatedBytes);

    // Room for a decoder's inflated text, kept with the codec from body to body: a whole tree's
    // text runs to hundreds of kilobytes, and room grown afresh for each costs more than
    // inflating it. One body at a time; trimRoom empties it and gives back room grown past
    // kKeptRoomBytes by a rare, huge body.
    static constexpr std::size_t kKeptRoomBytes = 4u << 20;
    ByteBuffer& room();
    void trimRoom();

    MessageCodec(const MessageCodec&) = delete;
    MessageCodec& operator=(const MessageCodec&) = delete;
    ~MessageCodec();

private:
    MessageCodec();
    struct Streams;
    Streams* streams;
};

} // namespace Vantorin::QX
