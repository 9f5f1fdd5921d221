#include "componenttree/wire/messagepacket.h"

#include "componenttree/wire/messageattributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/containers/memorystream.h"
#include "platform/qxnet/messagecodec.h"
#include "platform/zyktext/ijson.h"

#include <cstring>

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{
// The writer's option word for message bodies (every other JSON archive of the system uses 0):
// compact text. A 5,000-parameter tree indented was three times the bytes to write, compress,
// inflate and parse for the same JSON.
constexpr int32 kMessageJsonOptions = kJsonCompact;
constexpr int32 kBodyGrowStepBytes = 1024;
} // namespace

MessagePacket::MessagePacket(const MessageAttributes& message, bool compressed)
{
    init(compressed, nullptr, 0);
    sourceId = message.getSenderId().asInt();
    destinationId = message.getReceiverId().asInt();

    text = SharedPtr<MemoryStream>::adopt(new MemoryStream(kBodyGrowStepBytes));
    JsonArchive archive(*text, nullptr, CString());
    archive.setOptions(kMessageJsonOptions);
    if (!archive.saveAttributes(CString(), message) || text->getDataSize() > int64(UINT32_MAX))
        return;
    const void* json = text->getDataPointer();
    auto length = std::size_t(text->getDataSize());
    if (!compressed)
    {
        body = json;
        bodyLength = uint32(length);
        valid = true;
        return;
    }
    if (!MessageCodec::forCurrentThread().compress(json, length, deflated) || deflated.size() > UINT32_MAX)
    {
        deflated.clear();
        return;
    }
    text.reset();
    body = deflated.data();
    bodyLength = uint32(deflated.size());
    valid = true;
}

MessagePacket::~MessagePacket() = default;

bool MessagePacket::isSentCompressed(const char* messageId, bool fromServer)
{
    if (!messageId)
        return false;
    if (std::strcmp(messageId, "Synchronize") == 0)
        return true;
    return fromServer && std::strcmp(messageId, "UpdateMenu") == 0;
}

} // namespace Vantorin::QX
