#include "componenttree/wire/messageattributes.h"

#include "framework/core/archives/attribute.h"
#include "framework/core/archives/jsonarchive.h"
#include "platform/base/istream.h"
#include "platform/qxnet/messagecodec.h"
#include "platform/qxnet/packet.h"
#include "platform/zyktext/string.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(MessageAttributes, Attributes)

static_assert(kMaxMessageJsonBytes == kMaxInflatedBytes);

namespace
{

// A read-only stream over bytes that the caller keeps alive: received JM bodies are parsed in
// place, without a copy.
class ByteReader : public Unknown, public IStream
{
public:
    ByteReader(const uint8* data, uint32 length) : data(data), length(length) {}

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IStream, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    int32 read(void* buffer, int32 size) override
    {
        if (size <= 0)
            return 0;
        uint32 count = std::min(uint32(size), length - position);
        if (count > 0)
            std::memcpy(buffer, data + position, count);
        position += count;
        return int32(count);
    }
    int32 write(const void*, int32) override { return -1; }
    int64 tell() override { return position; }
    bool isSeekable() override { return true; }
    int64 seek(int64 offset, int32 mode) override
    {
        int64 base = mode == kSeekCur ? position : mode == kSeekEnd ? length : 0;
        position = uint32(std::clamp<int64>(base + offset, 0, length));
        return position;
    }

private:
    const uint8* data;
    uint32 length;
    uint32 position = 0;
};

// Passes a stream's bytes on to the JSON reader until kMaxMessageJsonBytes have passed; the rest
// reads as the end, so the parse fails on truncated text.
class BoundedInput : public Unknown, public IStream
{
public:
    explicit BoundedInput(IStream& source) : source(source) {}

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IStream, iid, object)
        return Unknown::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    int32 read(void* buffer, int32 size) override
    {
        if (size <= 0 || tooLarge)
            return 0;
        int32 count = std::min(source.read(buffer, size), size);
        if (count <= 0)
            return 0;
        total += uint64(count);
        if (total > kMaxMessageJsonBytes)
        {
            tooLarge = true;
            return 0;
        }
        return count;
    }
    int32 write(const void*, int32) override { return -1; }
    int64 tell() override { return int64(total); }
    bool isSeekable() override { return false; }
    int64 seek(int64, int32) override { return int64(total); }

    bool isTooLarge() const { return tooLarge; }

private:
    IStream& source;
    uint64 total = 0;
    bool tooLarge = false;
};

// One pass over the text: the archive itself counts entries and nesting as it reads, so a
// refused body still says why. target is left with whatever the archive read; callers empty it
// on any outcome but kBodyOk. load runs the archive's load from the stream or from memory.
template <class Load>
MessageBodyStatus readJsonInto(Attributes& target, IStream& stream, JsonArchive::MemberRecorder recorder,
                               Load load)
{
    JsonArchive archive(stream, nullptr, CString());
    archive.setMaxEntries(kMaxMessageEntries);
    archive.setMemberRecorder(std::move(recorder));
    const bool loaded = load(archive, target);
    switch (archive.getLoadOutcome())
    {
    case JsonArchive::kTooManyEntries:
        return kBodyTooLarge;
    case JsonArchive::kTooDeep:
        return kBodyTooDeep;
    default:
        break;
    }
    if (!loaded)
        return kBodyNotJson;
    return archive.loadedAnObject() ? kBodyOk : kBodyNotAnObject;
}

MessageBodyStatus readJsonInto(Attributes& target, IStream& stream,
                               JsonArchive::MemberRecorder recorder = nullptr)
{
    return readJsonInto(target, stream, std::move(recorder),
                        [](JsonArchive& archive, Attributes& list)
                        { return archive.loadAttributes(CString(), list); });
}

} // namespace

MessageAttributes::MessageAttributes(const char* name)
{
    if (!name)
        return;
    setCString("id", name, kEncodingASCII);
    idCache = name;
}

const char* bodyStatusText(MessageBodyStatus status)
{
    switch (status)
    {
    case kBodyOk:
        return "ok";
    case kBodyNotAMessage:
        return "not a message";
    case kBodyTooLarge:
        return "too large";
    case kBodyBadCompression:
        return "bad compression";
    case kBodyNotJson:
        return "not JSON";
    case kBodyNotAnObject:
        return "not an object";
    case kBodyTooDeep:
        return "nested too deep";
    }
    return "unknown";
}

MessageAttributes::MessageAttributes(const Packet& packet, const char* recordedName)
{
    bodyStatus = decode(packet, recordedName);
}

MessageAttributes::MessageAttributes(const MessageAttributes& other)
    : Attributes(other), IMessage(), senderId(other.senderId), receiverId(other.receiverId),
      idCache(other.idCache), bodyStatus(other.bodyStatus), recorded(other.recorded)
{
}

MessageBodyStatus MessageAttributes::decode(const Packet& packet, const char* recordedName)
{
    senderId = Variant(int32(packet.sourceId));
    receiverId = Variant(int32(packet.destinationId));
    removeAll();

    if ((packet.code != kJsonMessage && packet.code != kZipMessage) || packet.size != kBodyPacketWireSize)
        return kBodyNotAMessage;
    const auto& record = static_cast<const BodyPacket&>(packet);
    if (!record.body && record.bodyLength > 0)
        return kBodyNotAMessage;
    const auto* bytes = static_cast<const uint8*>(record.body);

    // Both texts are bounded before the parse (the inflater stops at the cap), so the entries
    // are read straight into this message, which is emptied again when the body is refused.
    // A ZM body's text goes into the codec's kept room, given back trimmed once it is read.
    MessageCodec* codec = packet.code == kZipMessage ? &MessageCodec::forCurrentThread() : nullptr;
    struct TrimRoom
    {
        MessageCodec* codec;
        ~TrimRoom()
        {
            if (codec)
                codec->trimRoom();
        }
    } trim{codec};
    if (codec)
    {
        if (!codec->inflate(bytes, record.bodyLength, codec->room(), kMaxMessageJsonBytes))
            return kBodyBadCompression;
    }
    else if (record.bodyLength > kMaxMessageJsonBytes)
        return kBodyTooLarge;
    const auto length = uint32(codec ? codec->room().size() : record.bodyLength);
    JsonArchive::MemberRecorder recorder;
    if (recordedName)
        recorder = [this, recordedName, length](const Attributes& root, const char*, int32) -> FlatAttributes*
        {
            if (root.getCString("id", kEncodingASCII) != recordedName)
                return nullptr;
            // Compact text spends about eleven bytes on each entry of a tree (a name, a number
            // and the punctuation); growing by copies costs more than the room, which the entry
            // cap bounds.
            if (recorded.isEmpty())
                recorded.reserve(std::min<std::size_t>(length / 8, kMaxMessageEntries + 1));
            return &recorded;
        };
    // The inflated text is the codec's own, so it is parsed where it stands, after a terminating
    // 0; a JM body belongs to the packet and is read through a copy.
    char* ownText = nullptr;
    if (codec)
    {
        const uint8 terminator = 0;
        codec->room().append(&terminator, 1);
        ownText = reinterpret_cast<char*>(codec->room().data());
        bytes = codec->room().data();
    }
    SharedPtr<ByteReader> reader = SharedPtr<ByteReader>::adopt(new ByteReader(bytes, length));
    const MessageBodyStatus status =
        ownText ? readJsonInto(*this, *reader, std::move(recorder),
                               [&](JsonArchive& archive, Attributes& list)
                               { return archive.loadAttributesInPlace(ownText, length, list); })
                : readJsonInto(*this, *reader, std::move(recorder));
    if (status != kBodyOk)
    {
        removeAll();
        recorded.clear();
    }
    return status;
}

const char* MessageAttributes::getId() const
{
    if (idCache.isEmpty())
        idCache = getCString("id", kEncodingASCII);
    return idCache.str();
}

String MessageAttributes::getUrl() const
{
    return getString(CString("url"));
}

void MessageAttributes::setUrl(const String& url)
{
    setAttribute("url", Variant(url), 0);
}

namespace
{

// Lists nested deeper than this show as "{...}".
constexpr int32 kMaxDebugDepth = 8;

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return std::tolower(uint8(x)) == std::tolower(uint8(y)); });
}

void appendDebugList(std::string& out, const Attributes& list, int32 depth, bool skipAddress);

void appendDebugValue(std::string& out, const Variant& value, int32 depth)
{
    if (value.getType() == Variant::kObject)
    {
        if (auto* list = unknown_cast<Attributes>(value.getObject()))
            depth < kMaxDebugDepth ? appendDebugList(out, *list, depth + 1, false) : void(out += "{...}");
        else
            out += "[OBJECT]";
        return;
    }
    String text;
    value.toString(text);
    const bool quoted = value.getType() == Variant::kString;
    if (quoted)
        out += '"';
    out += text.toUtf8();
    if (quoted)
        out += '"';
}

void appendDebugList(std::string& out, const Attributes& list, int32 depth, bool skipAddress)
{
    out += '{';
    bool first = true;
    for (int32 i = 0; i < list.countAttributes(); ++i)
    {
        const AttributeEntry* entry = list.getAttributeAt(i);
        const std::string_view key = entry->getID().str() ? entry->getID().str() : "";
        if (skipAddress && (key == "id" || key == "url"))
            continue;
        out += first ? "" : ", ";
        first = false;
        out.append(key).append(": ");
        if (MessageAttributes::isSecretKey(key))
            out.append("\"").append(MessageAttributes::kMaskedValue).append("\"");
        else
            appendDebugValue(out, entry->getValue(), depth);
    }
    out += '}';
}

} // namespace

bool MessageAttributes::isSecretKey(std::string_view key)
{
    constexpr std::string_view kPassword = "password";
    const std::string_view leaf =
        key.substr(key.rfind('/') == std::string_view::npos ? 0 : key.rfind('/') + 1);
    return equalsIgnoringCase(key, "requestNetworkPw") || equalsIgnoringCase(leaf, kPassword);
}

std::string MessageAttributes::getDebugText() const
{
    std::string text = getId();
    const std::string url = getUrl().toUtf8();
    if (!url.empty())
        text.append(" ").append(url);
    text += ' ';
    appendDebugList(text, *this, 0, true);
    return text;
}

MessageAttributes* MessageAttributes::fromMessage(IMessage* message)
{
    return unknown_cast<MessageAttributes>(message);
}

MessageBodyStatus MessageAttributes::loadFromJson(Attributes& list, IStream& stream)
{
    // Read aside first: on a refusal the list keeps what it held.
    SharedPtr<BoundedInput> input = SharedPtr<BoundedInput>::adopt(new BoundedInput(stream));
    SharedPtr<Attributes> read = makeShared<Attributes>();
    MessageBodyStatus status = readJsonInto(*read, *input);
    if (input->isTooLarge())
        return kBodyTooLarge;
    if (status == kBodyOk)
        list.addFrom(*read, nullptr);
    return status;
}

tresult MessageAttributes::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IMessage, iid, object)
    return Attributes::queryInterface(iid, object);
}

Object* MessageAttributes::clone() const
{
    return new MessageAttributes(*this);
}

const CString& MessageAttributes::getID() const
{
    getId();
    return idCache;
}

const Variant& MessageAttributes::getArg(int32 index) const
{
    return index == 0 ? senderId : receiverId;
}

} // namespace Vantorin::QX
