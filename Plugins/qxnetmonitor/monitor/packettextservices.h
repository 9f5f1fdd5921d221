// PacketTextServices: what the event rows' texts take from the framework and the GUI library:
// colours in the GUI library's text form, and the "id" and "url" of a message body read as the
// component-tree client reads it (a ZM body inflated with the client's size cap first). Only
// those two attributes leave the message. Any thread.
#pragma once

#include "Plugins/qxnetmonitor/monitor/packettext.h"

namespace Vantorin::QX
{

class PacketTextServices final : public PacketText::Services
{
public:
    void appendColor(Zyk::String& text, uint32 color) override;
    bool readMessage(const std::vector<uint8>& body, bool compressed, Zyk::String& id,
                     Zyk::String& url) override;
};

} // namespace Vantorin::QX
