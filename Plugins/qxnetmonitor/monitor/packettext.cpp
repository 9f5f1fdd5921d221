/*
 * Turns a captured packet into the texts of its row: type, handler and body. getBodyText picks a
 * formatter by the packet's code, and the formatters read their fields through a FieldReader over
 * the event's record, so a short copy gives a shorter text or zeros instead of a read past its
 * end. Messages are the exception: their id and url come from the copied body through the
 * services, which also write colors. The functions here keep no state of their own between calls.
 */
#include "Plugins/qxnetmonitor/monitor/packettext.h"

#include "framework/core/objects/uid.h"
#include "platform/qxnet/discoverypacket.h"
#include "platform/zyktext/istring.h"

#include <algorithm>
#include <cstring>

namespace Vantorin::QX
{

using Zyk::String;

namespace
{

// Where the fields the texts show lie in their records (byte offsets, as they travel).
constexpr std::size_t kSourceIdOffset = 8;
constexpr std::size_t kDestinationIdOffset = 12;
constexpr std::size_t kParamPathOffset = 16;
constexpr std::size_t kParamFlagsOffset = 144;
constexpr std::size_t kParamValueOffset = 148;
constexpr std::size_t kMeterTypeOffset = 16;
constexpr std::size_t kMeterCountOffset = 22;
constexpr std::size_t kFileCommandOffset = 20;
constexpr std::size_t kFilePathOffset = 24;
// The path starts 256 bytes before the query (280 - 24), so kFileTextBytes must not be more than
// that, or a path without a zero byte would run on into the query.
constexpr std::size_t kFileQueryOffset = 280;
constexpr std::size_t kAnnounceInstanceOffset = 20;
constexpr std::size_t kAnnounceNameOffset = 36;
constexpr std::size_t kAnnounceCategoryOffset = 100;
constexpr std::size_t kAnnounceProcessOffset = 164;
constexpr std::size_t kAnnounceHostOffset = 228;
constexpr std::size_t kMusicEventOffset = 16;
constexpr std::size_t kMusicPitchOffset = 20;
constexpr std::size_t kMusicValueOffset = 24;
constexpr std::size_t kTimecodeCountOffset = 20;
constexpr std::size_t kTimecodeRecordsOffset = 24;
constexpr std::size_t kTimecodeRecordBytes = 16;
constexpr std::size_t kTimecodeValueOffset = 8; // inside a record
constexpr uint8 kTimecodeCounterRecord = 1;
constexpr Zyk::int32 kTimecodeCounterWidth = 9;
constexpr uint32 kParamFlagEditing = 2;
constexpr std::size_t kUidBytes = sizeof(Zyk::UIDBytes);
constexpr Zyk::int32 kValueDecimals = 3;

// Reads fields of a captured record, each only when it lies wholly inside the copy.
class FieldReader
{
public:
    // Nothing is copied: the record must outlive both the reader and the views that text returns,
    // and must not change meanwhile.
    explicit FieldReader(const std::vector<uint8>& bytes) : data(bytes.data()), size(bytes.size()) {}

    // Written as a subtraction after the first test, so that neither a wrap below zero nor an
    // overflowing sum can pass. A 20-byte copy has 4 bytes at offset 16, but not 8.
    bool has(std::size_t offset, std::size_t count) const { return offset <= size && count <= size - offset; }

    template <class T>
    bool read(std::size_t offset, T& value) const
    {
        // On failure value is left as it was, which is why callers set a default first and may
        // ignore the result.
        if (!has(offset, sizeof(T)))
            return false;
        // memcpy, since a field need not be aligned for T inside the byte copy.
        std::memcpy(&value, data + offset, sizeof(T));
        return true;
    }

    // Up to the first zero byte, the field's end or the copy's end, whichever comes first.
    std::string_view text(std::size_t offset, std::size_t fieldBytes) const
    {
        if (offset >= size)
            return {};
        const auto* start = reinterpret_cast<const char*>(data + offset);
        // strnlen stops at the limit, so a full field with no zero byte is still read within it.
        return std::string_view(start, strnlen(start, std::min(fieldBytes, size - offset)));
    }

private:
    const uint8* data;
    std::size_t size;
};

void appendQuoted(String& out, std::string_view text)
{
    out.append("\"");
    PacketText::appendText(out, text);
    out.append("\"");
}

void appendMessage(String& out, const String& id, const String& url)
{
    out.append("id:\"").append(id).append("\" url:\"").append(url).append("\"");
}

void appendDiscovery(String& out, const FieldReader& fields)
{
    out.append("name:");
    appendQuoted(out, fields.text(kAnnounceNameOffset, kDiscoveryTextBytes));
    out.append(" cat:");
    appendQuoted(out, fields.text(kAnnounceCategoryOffset, kDiscoveryTextBytes));
    out.append(" pid:");
    appendQuoted(out, fields.text(kAnnounceProcessOffset, kDiscoveryTextBytes));
    out.append(" host:");
    appendQuoted(out, fields.text(kAnnounceHostOffset, kDiscoveryTextBytes));
    out.append(" cid:");
    Zyk::UID cid;
    static_assert(sizeof(cid) == kUidBytes);
    // The UID is read as UIDBytes; the assertion above makes sure that this fills the whole
    // object. A field outside the copy and a default value show alike.
    const bool present = fields.read(kAnnounceInstanceOffset, static_cast<Zyk::UIDBytes&>(cid));
    if (!present || cid == Zyk::UIDBytes())
    {
        out.append("(not set)");
        return;
    }
    String text;
    cid.toString(text);
    out.append(text);
}

void appendFileRequest(String& out, const FieldReader& fields)
{
    out.append("command:");
    uint32 command = 0;
    if (fields.read(kFileCommandOffset, command))
        out.append(PacketText::getCodeText(command));
    out.append(" file:");
    appendQuoted(out, fields.text(kFilePathOffset, kFileTextBytes));
    out.append(" query:");
    appendQuoted(out, fields.text(kFileQueryOffset, kFileTextBytes));
}

// Both widths are scaled to the range 0 to 1: a byte of 51 gives 51 / 255 = 0.2, and a 16-bit word
// of 13107 gives 13107 / 65535 = 0.2.
void appendMeters(String& out, const FieldReader& fields, bool sixteenBit)
{
    uint32 type = 0;
    uint16 count = 0;
    out.append("type:");
    if (fields.read(kMeterTypeOffset, type))
        out.append(PacketText::getCodeText(type));
    fields.read(kMeterCountOffset, count);
    out.append(" count:").appendIntValue(Zyk::int32(count));
    out.append(" values:[");
    // The count text is the packet's own claim; the list shows at most kMaxShownMeterValues and
    // ends sooner where the copy does. The dots follow in every case.
    const uint32 shown = std::min<uint32>(count, PacketText::kMaxShownMeterValues);
    for (uint32 i = 0; i < shown; ++i)
    {
        double value = 0;
        if (sixteenBit)
        {
            uint16 word = 0;
            if (!fields.read(kMeterHeaderSize + 2 * i, word))
                break;
            value = word * (1.0 / 65535.0);
        }
        else
        {
            uint8 byte = 0;
            if (!fields.read(kMeterHeaderSize + i, byte))
                break;
            value = byte / 255.0;
        }
        if (i > 0)
            out.append(", ");
        out.appendFloatValue(value, kValueDecimals);
    }
    out.append("...]");
}

const char* musicEventName(uint32 event)
{
    switch (event)
    {
    case PacketCode("NO"):
        return "NoteOn";
    case PacketCode("NF"):
        return "NoteOff";
    case PacketCode("MW"):
        return "ModWheel";
    case PacketCode("PB"):
        return "PitchBend";
    case PacketCode("SP"):
        return "Sustain";
    default:
        return nullptr;
    }
}

void appendMusicInput(String& out, const FieldReader& fields)
{
    uint32 event = 0;
    uint8 pitch = 0;
    float value = 0;
    fields.read(kMusicEventOffset, event);
    // An unknown event has a null name, and the text then starts with the pitch.
    if (const char* name = musicEventName(event))
        out.append(name).append(" ");
    out.append("pitch ");
    if (fields.read(kMusicPitchOffset, pitch))
        out.appendIntValue(Zyk::int32(pitch));
    out.append(" value ");
    if (fields.read(kMusicValueOffset, value))
        out.appendFloatValue(value, kValueDecimals);
}

void appendParameter(String& out, const FieldReader& fields, uint32 code, PacketText::Services& services)
{
    const std::string_view path = fields.text(kParamPathOffset, kPathBytes);
    PacketText::appendText(out, path);
    out.append(" ");
    switch (code)
    {
    case kParamValue:
        if (float value = 0; fields.read(kParamValueOffset, value))
            out.appendFloatValue(value, kValueDecimals);
        break;
    case kParamString:
        // The path decides, not the value: the string is left out of the text altogether and
        // kMaskedText takes its place.
        if (PacketText::isSecretPath(path))
            appendQuoted(out, PacketText::kMaskedText);
        else
            appendQuoted(out, fields.text(kParamValueOffset, kStringValueBytes));
        break;
    case kParamColor:
        if (uint32 color = 0; fields.read(kParamValueOffset, color))
            services.appendColor(out, color);
        break;
    case kParamEdit:
    {
        // Flags that cannot be read stay 0 and show as false. Other bits are ignored, so flags of
        // 3 show true and flags of 1 show false.
        uint32 flags = 0;
        fields.read(kParamFlagsOffset, flags);
        out.append((flags & kParamFlagEditing) ? "true" : "false");
        break;
    }
    default:
        break; // ranges and string lists show their path alone
    }
}

void appendTimecode(String& out, const FieldReader& fields)
{
    uint8 count = 0;
    fields.read(kTimecodeCountOffset, count);
    out.append("count:").appendIntValue(Zyk::int32(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t record = kTimecodeRecordsOffset + i * kTimecodeRecordBytes;
        // count is the packet's claim, up to 255, so the loop ends at the first record not wholly
        // in the copy. Record 2 lies at 24 + 2 * 16 = 56 and needs a copy of 72 bytes.
        if (!fields.has(record, kTimecodeRecordBytes))
            break;
        uint8 recordKind = 0;
        fields.read(record, recordKind);
        out.append(" [");
        // Either form fills the 8 bytes from offset 8 of the record, one 64-bit number or four
        // 16-bit ones, so the reads below cannot fail after the test above.
        if (recordKind == kTimecodeCounterRecord)
        {
            Zyk::int64 counter = 0;
            fields.read(record + kTimecodeValueOffset, counter);
            out.appendIntValue(counter, kTimecodeCounterWidth);
        }
        else
            for (std::size_t part = 0; part < 4; ++part)
            {
                uint16 number = 0;
                fields.read(record + kTimecodeValueOffset + 2 * part, number);
                if (part > 0)
                    out.append("|");
                out.appendIntValue(Zyk::int32(number));
            }
        out.append("]");
    }
}

} // namespace

// The four discovery codes share one name; a code not listed shows its own letters.
String PacketText::getTypeName(uint32 code)
{
    switch (code)
    {
    case kParamEdit:
        return "ParamEdit";
    case kParamValue:
        return "ParamValue";
    case kParamString:
        return "ParamString";
    case kParamColor:
        return "ParamColor";
    case kParamRange:
        return "ParamRange";
    case kParamStrList:
        return "ParamStrList";
    case kFileRequest:
        return "FileRequest";
    case kFileData:
        return "FileData";
    case kFileAbort:
        return "FileAbort";
    case kMeter8:
        return "Meter8";
    case kMeter16:
        return "Meter16";
    case kTimecode:
        return "Timecode";
    case kMusicInput:
        return "MusicInput";
    case kBinary:
        return "Binary";
    case kJsonMessage:
        return "Message";
    case kZipMessage:
        return "Z-Message";
    case kKeepAlive:
        return "KeepAlive";
    case kDiscoveryAnnounce:
    case kDiscoveryListing:
    case kDiscoveryQuery:
    case kDiscoveryGone:
        return "Discovery";
    default:
        return getCodeText(code);
    }
}

// Reads the code from its highest letter down: 0x4E4F has nothing in bits 16 to 23, so it has two
// letters, 0x4E then 0x4F, and gives "NO". A byte outside printable ASCII becomes a question mark,
// which keeps control characters out of the row.
String PacketText::getCodeText(uint32 code)
{
    const int letters = (code & 0x00FF0000) != 0 ? 4 : 2;
    char text[5] = {};
    for (int i = 0; i < letters; ++i)
    {
        const auto c = static_cast<unsigned char>(code >> (8 * (letters - 1 - i)));
        text[i] = (c >= 0x20 && c <= 0x7E) ? char(c) : '?';
    }
    return String(text);
}

// Source 7 and destination 12 give "7 > 12"; destination 0, which is also what a field outside the
// copy leaves, gives "7" alone.
String PacketText::getHandlerText(const NetworkEvent& event)
{
    const FieldReader fields(event.record);
    int32 source = 0;
    int32 destination = 0;
    fields.read(kSourceIdOffset, source);
    fields.read(kDestinationIdOffset, destination);
    String text;
    text.appendIntValue(source);
    if (destination != 0)
        text.append(" > ").appendIntValue(destination);
    return text;
}

String PacketText::getBodyText(const NetworkEvent& event, Services& services)
{
    const FieldReader fields(event.record);
    const uint32 code = event.getCode();
    String text;
    switch (code)
    {
    case kDiscoveryAnnounce:
        appendDiscovery(text, fields);
        break;
    case kFileRequest:
        appendFileRequest(text, fields);
        break;
    case kJsonMessage:
    case kZipMessage:
    {
        String id;
        String url;
        // The body is empty when capture copied none, so readMessage has to cope with that; id and
        // url show whatever it leaves in them.
        services.readMessage(event.body, code == kZipMessage, id, url);
        appendMessage(text, id, url);
        break;
    }
    case kMeter8:
    case kMeter16:
        appendMeters(text, fields, code == kMeter16);
        break;
    case kMusicInput:
        appendMusicInput(text, fields);
        break;
    case kParamValue:
    case kParamString:
    case kParamColor:
    case kParamEdit:
    case kParamRange:
    case kParamStrList:
        appendParameter(text, fields, code, services);
        break;
    case kTimecode:
        appendTimecode(text, fields);
        break;
    default:
        break; // binary objects, file data and aborts, keep-alives, other discovery
    }
    return text;
}

// The length is passed along because a view into a record need not end in a zero byte.
void PacketText::appendText(String& out, std::string_view text)
{
    out.appendCString(Zyk::kEncodingUTF8, text.data(), Zyk::int32(text.size()));
}

// The slash in kSecretLeaf makes the last part of the path match as a whole: "net/password" is
// masked, "net/mypassword" and "net/password/x" are not. The size test comes before substr, whose
// start would otherwise wrap and lie out of range.
bool PacketText::isSecretPath(std::string_view path)
{
    constexpr std::string_view kSecret = "password";
    constexpr std::string_view kSecretLeaf = "/password";
    return path == kSecret || (path.size() >= kSecretLeaf.size() &&
                               path.substr(path.size() - kSecretLeaf.size()) == kSecretLeaf);
}

} // namespace Vantorin::QX
