// PacketText: the texts of one row of the activity monitor's event list: the name of a packet's
// code, the handler (source and destination ids) and the decoded body of every packet kind the
// monitor understands. Every field is read within the captured copy, so a packet cut short or
// one whose counts claim more than it holds shows what it has and nothing beyond; 8-bit texts
// end at their first zero byte or at the end of their field, whichever comes first.
//
// Secrets stay hidden: a string parameter whose path is "password" or ends in "/password"
// shows "********" in place of its text, and a message shows only its "id" and "url".
//
// Stateless; any thread (the services decide for themselves).
#pragma once

#include "Plugins/qxnetmonitor/monitor/networkevent.h"
#include "platform/zyktext/string.h"

#include <string_view>

namespace Vantorin::QX
{

class PacketText
{
public:
    // What the texts take from the framework and the GUI library.
    struct Services
    {
        // Appends a packet's colour (its bytes red, green, blue and alpha in memory order) in
        // the GUI library's text form.
        virtual void appendColor(Zyk::String& text, uint32 color) = 0;
        // Reads the "id" and "url" of a JM (compressed false) or ZM body; false when the body
        // is no message, and both texts stay empty.
        virtual bool readMessage(const std::vector<uint8>& body, bool compressed, Zyk::String& id,
                                 Zyk::String& url) = 0;

    protected:
        ~Services() = default;
    };

    static constexpr const char* kMaskedText = "********";
    // Body texts show this many meter values at most.
    static constexpr uint32 kMaxShownMeterValues = 16;

    // "ParamValue", "Discovery" ..., or the code's own letters.
    static Zyk::String getTypeName(uint32 code);
    // Four letters (highest byte first) when bits 16 to 23 are set, else the two of the low 16
    // bits; a byte that is no printable ASCII shows as "?".
    static Zyk::String getCodeText(uint32 code);
    // The source id; " > " and the destination id when that is not 0.
    static Zyk::String getHandlerText(const NetworkEvent& event);
    static Zyk::String getBodyText(const NetworkEvent& event, Services& services);
    // True for a parameter path whose text must not be shown.
    static bool isSecretPath(std::string_view path);
    // 8-bit text as the rows show it: UTF-8 as sent, a byte that is no UTF-8 shown as the
    // replacement character.
    static void appendText(Zyk::String& out, std::string_view text);
};

} // namespace Vantorin::QX
