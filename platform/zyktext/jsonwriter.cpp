// JsonStringify: an IJsonWriter on RapidJSON's SAX writer, compact or pretty, onto an IStream.

#include "platform/base/istream.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/base/variantdata.h"
#include "platform/zyktext/ijson.h"
#include "platform/zyktext/textobject.h"
#include "platform/zyktext/unicodetext.h"
#include "platform/zyktext/zyktext.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <string>
#include <vector>

namespace Zyk
{

namespace
{

constexpr std::size_t kFlushThresholdBytes = 65536;

// RapidJSON's output stream concept: a buffer that goes to the IStream in large pieces. The
// writer reserves room before each token and then puts bytes unchecked (PutReserve and
// PutUnsafe below, found by argument lookup), as it does for its own string buffer.
class BufferedOutput
{
public:
    using Ch = char;

    explicit BufferedOutput(IStream& stream) : stream(stream), buffer(kFlushThresholdBytes, '\0') {}

    void reserve(std::size_t count)
    {
        if (used + count <= buffer.size())
            return;
        Flush();
        if (count > buffer.size())
            buffer.resize(count);
    }
    void putUnchecked(Ch c) { buffer[used++] = c; }
    // Room for count bytes written in place, of which pop gives back what was not used.
    Ch* push(std::size_t count)
    {
        reserve(count);
        Ch* at = buffer.data() + used;
        used += count;
        return at;
    }
    void pop(std::size_t count) { used -= count; }
    void Put(Ch c)
    {
        reserve(1);
        putUnchecked(c);
    }
    void Flush()
    {
        std::size_t done = 0;
        while (!failed && done < used)
        {
            int32 written = stream.write(buffer.data() + done, int32(used - done));
            if (written <= 0)
                failed = true;
            else
                done += std::size_t(written);
        }
        used = 0;
    }
    bool hasFailed() const { return failed; }

private:
    IStream& stream;
    std::string buffer; // its size is the room; used bytes are pending
    std::size_t used = 0;
    bool failed = false;
};

inline void PutReserve(BufferedOutput& output, std::size_t count)
{
    output.reserve(count);
}

inline void PutUnsafe(BufferedOutput& output, char c)
{
    output.putUnchecked(c);
}

} // namespace

} // namespace Zyk

namespace rapidjson
{

// A number is printed straight into the output buffer, as RapidJSON does for its own string
// buffer, not into a local one that is then copied byte by byte. NaN and infinity never get
// here: the writer refuses them before.
template <>
inline bool Writer<Zyk::BufferedOutput>::WriteDouble(double d)
{
    if (internal::Double(d).IsNanOrInf())
        return false;
    constexpr std::size_t kRoom = 25;
    char* buffer = os_->push(kRoom);
    char* end = internal::dtoa(d, buffer, maxDecimalPlaces_);
    os_->pop(kRoom - std::size_t(end - buffer));
    return true;
}

// A string is escaped straight into the output buffer through a local pointer, which the
// compiler keeps in a register; put byte by byte through the stream, every byte stored made it
// reload the buffer's position. The escapes are RapidJSON's: two characters for the quote, the
// backslash, backspace, tab, line feed, form feed and carriage return, six ("u00" and two hex
// digits after the backslash) for the other control characters, and every other byte (UTF-8
// sequences included) as it is.
template <>
inline bool Writer<Zyk::BufferedOutput>::WriteString(const Ch* str, SizeType length)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    const std::size_t room = 2 + std::size_t(length) * 6;
    char* const start = os_->push(room);
    char* out = start;
    *out++ = '"';
    for (SizeType i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(str[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
        {
            *out++ = char(c);
            continue;
        }
        *out++ = '\\';
        switch (c)
        {
        case '"':
        case '\\':
            *out++ = char(c);
            break;
        case '\b':
            *out++ = 'b';
            break;
        case '\t':
            *out++ = 't';
            break;
        case '\n':
            *out++ = 'n';
            break;
        case '\f':
            *out++ = 'f';
            break;
        case '\r':
            *out++ = 'r';
            break;
        default:
            *out++ = 'u';
            *out++ = '0';
            *out++ = '0';
            *out++ = kHexDigits[c >> 4];
            *out++ = kHexDigits[c & 0xF];
            break;
        }
    }
    *out++ = '"';
    os_->pop(room - std::size_t(out - start));
    return true;
}

} // namespace rapidjson

namespace Zyk
{

namespace
{

std::string toUTF8(const IString& text)
{
    return Unicode::encode(kEncodingUTF8, TextObject::charsOf(text));
}

// Checks every call against its own record of the open containers before RapidJSON sees it,
// so a wrong sequence answers false instead of tripping RapidJSON's assertions.
template <class RapidWriter>
class JsonWriter final : public RefCounted<IJsonWriter>
{
public:
    explicit JsonWriter(IStream& target) : stream(&target), output(target), writer(output) {}

    bool beginObject(const IString& name) override
    {
        const std::string text = nameText(name);
        return beginObjectUtf8(text.data(), int32(text.size()));
    }
    bool beginObjectUtf8(const char* name, int32 length) override
    {
        return beginContainer(name, length, true) && done(writer.StartObject());
    }
    bool endObject(const IString&) override { return endContainer(true) && done(writer.EndObject()); }
    bool beginArray(const IString& name) override
    {
        const std::string text = nameText(name);
        return beginArrayUtf8(text.data(), int32(text.size()));
    }
    bool beginArrayUtf8(const char* name, int32 length) override
    {
        return beginContainer(name, length, false) && done(writer.StartArray());
    }
    bool endArray(const IString&) override { return endContainer(false) && done(writer.EndArray()); }

    bool value(const IString& name, const VariantData& value) override
    {
        const std::string text = nameText(name);
        return valueUtf8(text.data(), int32(text.size()), value);
    }
    bool valueUtf8(const char* name, int32 length, const VariantData& value) override
    {
        if (!canWrite() || !isWritable(value) || !writeName(name, length))
            return refuse();
        bool ok = false;
        switch (value.getType())
        {
        case VariantData::kInt:
            ok = writer.Int64(value.lValue);
            break;
        case VariantData::kFloat:
            ok = writer.Double(value.fValue);
            break;
        case VariantData::kString:
        {
            std::string text = value.string ? toUTF8(*value.string) : std::string();
            ok = writer.String(text.data(), rapidjson::SizeType(text.size()));
            break;
        }
        default:
            ok = writer.Null();
            break;
        }
        rootComplete = open.empty();
        return done(ok);
    }

private:
    SharedPtr<IStream> stream;
    BufferedOutput output;
    RapidWriter writer;
    std::vector<bool> open; // true for an object
    bool rootComplete = false;
    bool failed = false;

    bool canWrite() const { return !failed && !rootComplete; }

    static bool isWritable(const VariantData& value)
    {
        switch (value.getType())
        {
        case VariantData::kEmpty:
        case VariantData::kInt:
        case VariantData::kString:
            return true;
        case VariantData::kFloat:
            return std::isfinite(value.fValue);
        default:
            return false;
        }
    }

    bool refuse()
    {
        failed = true;
        return false;
    }

    // Only a name inside an object is written, so only there is it converted.
    std::string nameText(const IString& name) const
    {
        return !open.empty() && open.back() ? toUTF8(name) : std::string();
    }

    bool writeName(const char* name, int32 length)
    {
        if (open.empty() || !open.back())
            return true;
        if (length < 0 || (length > 0 && !name))
            return false;
        return writer.Key(length > 0 ? name : "", rapidjson::SizeType(length));
    }

    bool beginContainer(const char* name, int32 length, bool object)
    {
        if (!canWrite() || int32(open.size()) >= kJsonMaxDepth || !writeName(name, length))
            return refuse();
        open.push_back(object);
        return true;
    }

    bool endContainer(bool object)
    {
        if (failed || open.empty() || open.back() != object)
            return refuse();
        open.pop_back();
        rootComplete = open.empty();
        return true;
    }

    // RapidJSON flushes when the root value is complete.
    bool done(bool ok)
    {
        if (!ok || output.hasFailed())
            return refuse();
        return true;
    }
};

using CompactWriter = rapidjson::Writer<BufferedOutput>;
using PrettyWriter = rapidjson::PrettyWriter<BufferedOutput>;

} // namespace

IJsonWriter* JsonStringify(IStream* stream, int32 options)
{
    if (!stream)
        return nullptr;
    if ((options & kJsonPretty) && !(options & kJsonCompact))
        return new JsonWriter<PrettyWriter>(*stream);
    return new JsonWriter<CompactWriter>(*stream);
}

} // namespace Zyk
