#include "componenttree/client/clientidentity.h"

#include "componenttree/client/sha256.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/objects/uid.h"
#include "framework/module/modulecomponent.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <cstdio>

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

constexpr const char* kModelFile = "/sys/class/dmi/id/product_name";
// The second is where older systems keep the same id.
constexpr const char* kMachineIdFiles[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
// {5E8F147A-BEDA-4F22-8E4B-A318B79DA1DD}: what this application's machine identifier is keyed
// over; changing it changes every computer's identifier.
constexpr UIDBytes kApplicationKey(0x5E8F147A, 0xBEDA, 0x4F22, 0x8E, 0x4B, 0xA3, 0x18, 0xB7, 0x9D, 0xA1,
                                   0xDD);
constexpr int32 kMachineIdDigits = 32;
// Room for any line these files hold; a longer one is not what they should hold.
constexpr int kLineBytes = 256;

// The first line of a small system file, without its line end; false when it cannot be read.
bool readFirstLine(const char* path, char (&line)[kLineBytes])
{
    FILE* file = std::fopen(path, "re");
    if (!file)
        return false;
    const bool read = std::fgets(line, kLineBytes, file) != nullptr;
    std::fclose(file);
    return read;
}

// The printable ASCII characters of the text, after decomposition, so that accented letters
// keep their base letter; whitespace at both ends trimmed.
String printableAscii(const String& text)
{
    String decomposed(text);
    decomposed.normalize(1);
    String result;
    const uchar16* chars = decomposed.getChars();
    for (int32 i = 0, count = decomposed.length(); i < count; ++i)
        if (chars[i] >= 0x20 && chars[i] < 0x7F)
            result.append(&chars[i], 1);
    return result.trimWhitespace();
}

bool isLineEnd(char c)
{
    return c == 0 || c == '\n' || c == '\r';
}

// A UID and its 16 bytes in the order its text shows them.
struct UidText
{
    uint8 bytes[16];
};

UidText bytesOf(const UIDBytes& uid)
{
    UidText text{};
    for (int i = 0; i < 4; ++i)
        text.bytes[i] = uint8(uid.data1 >> (24 - 8 * i));
    text.bytes[4] = uint8(uid.data2 >> 8);
    text.bytes[5] = uint8(uid.data2);
    text.bytes[6] = uint8(uid.data3 >> 8);
    text.bytes[7] = uint8(uid.data3);
    for (int i = 0; i < 8; ++i)
        text.bytes[8 + i] = uid.data4[i];
    return text;
}

UIDBytes uidFromBytes(const uint8* b)
{
    return UIDBytes(uint32(b[0]) << 24 | uint32(b[1]) << 16 | uint32(b[2]) << 8 | b[3],
                    uint16(b[4] << 8 | b[5]), uint16(b[6] << 8 | b[7]), b[8], b[9], b[10], b[11], b[12],
                    b[13], b[14], b[15]);
}

} // namespace

bool registerWithHostApp(String& id, String& title, String& version, String& company)
{
    ApplicationInfo info;
    if (!ModuleComponent::getHostApplicationInfo(info))
        return false;
    id = info.id;
    title = info.title;
    version = info.version;
    company = info.company;
    return true;
}

String ClientIdentity::typeFromModel(const char* model)
{
    String type = printableAscii(String::fromUTF8(model ? model : ""));
    return type.isEmpty() ? String(kDefaultClientType) : type;
}

String ClientIdentity::descriptionFromHostName(const char* hostName)
{
    return printableAscii(String::fromUTF8(hostName ? hostName : ""));
}

String ClientIdentity::identifierFromMachineId(const char* machineId)
{
    // The machine id is 32 hex digits, the plain text form of a UID, alone on its line.
    UID machine;
    if (!machineId || !machine.fromCString(machineId, UID::kPlain) || !isLineEnd(machineId[kMachineIdDigits]))
        return String();
    const UidText key = bytesOf(machine), message = bytesOf(kApplicationKey);
    Sha256::Digest digest = Sha256::hmac(key.bytes, sizeof(key.bytes), message.bytes, sizeof(message.bytes));
    // Marked as a random (version 4) UID, as every other UID of the system is.
    digest[6] = uint8((digest[6] & 0x0F) | 0x40);
    digest[8] = uint8((digest[8] & 0x3F) | 0x80);
    String text;
    UID(uidFromBytes(digest.data())).toString(text, UID::kBraced);
    return text;
}

ClientIdentity ClientIdentity::ofThisComputer()
{
    ClientIdentity identity;
    String version, company;
    registerWithHostApp(identity.clientInternalName, identity.clientName, version, company);

    char line[kLineBytes] = {};
    identity.clientType = typeFromModel(readFirstLine(kModelFile, line) ? line : "");

    char hostName[kLineBytes] = {};
    if (GetSystem().getComputerName(hostName, sizeof(hostName)) == kResultOk)
        identity.clientDescription = descriptionFromHostName(hostName);

    for (const char* path : kMachineIdFiles)
        if (identity.clientIdentifier.isEmpty() && readFirstLine(path, line))
            identity.clientIdentifier = identifierFromMachineId(line);
    return identity;
}

void ClientIdentity::writeTo(Attributes& message) const
{
    const struct
    {
        const char* key;
        const String& text;
    } fields[] = {{"clientName", clientName},
                  {"clientInternalName", clientInternalName},
                  {"clientType", clientType},
                  {"clientDescription", clientDescription},
                  {"clientIdentifier", clientIdentifier}};
    for (const auto& field : fields)
        message.setAttribute(CString(field.key), Variant(field.text), 0);
}

} // namespace Vantorin::QX
