/*
 * Turns a packet's colour word into the GUI library's text and takes two attributes out of a
 * message body, keeping nothing between calls.
 */
#include "Plugins/qxnetmonitor/monitor/packettextservices.h"

#include "componenttree/wire/messageattributes.h"
#include "framework/components/colorparam.h"
#include "platform/zykgui/views/igraphicshelper.h"
#include "platform/zykgui/zykgui.h"

namespace Vantorin::QX
{

using namespace Zyk;

void PacketTextServices::appendColor(String& text, uint32 color)
{
    // The GUI library's colours are 0xAARRGGBB.
    const uint32 red = ParamColorPacket::channel(color, 0);
    const uint32 green = ParamColorPacket::channel(color, 1);
    const uint32 blue = ParamColorPacket::channel(color, 2);
    const uint32 alpha = ParamColorPacket::channel(color, 3);
    // Red 0x11, green 0x22, blue 0x33 and alpha 0xFF pack to 0xFF112233.
    const uint32 guiColor = (alpha << 24) | (red << 16) | (green << 8) | blue;
    char buffer[ColorParam::kColorTextSize + 1] = {};
    // A colour the helper cannot convert adds nothing to the text.
    if (GetGraphicsHelper().colorToCString(guiColor, buffer, sizeof(buffer)))
        text.append(buffer);
}

bool PacketTextServices::readMessage(const std::vector<uint8>& body, bool compressed, String& id, String& url)
{
    BodyPacket packet;
    packet.init(compressed, body.data(), uint32(body.size()));
    auto message = SharedPtr<MessageAttributes>::adopt(new MessageAttributes(packet));
    // Returning before either assignment leaves id and url as the caller passed them.
    if (message->getBodyStatus() != kBodyOk)
        return false;
    id = String::fromUTF8(message->getId());
    url = message->getUrl();
    return true;
}

} // namespace Vantorin::QX
