// ParamPackets: what the client and the server of a mirrored tree share about a parameter on the
// wire: its path relative to the tree's root, the parameter packet that tells its value or its
// range (PV, PS, PC, PR, PL), applying such a packet, and its entries in a "Synchronize"
// message ("values", "ranges", "strings").
//
// Colours travel as RemoteParamColor gives them, list entries as ParamListText builds and
// splits them.
//
// Used on the main thread, where the network library delivers every packet.
#pragma once

#include "framework/core/archives/flatattributes.h"
#include "platform/qxnet/packet.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{
class Attributes;
class ObjectNode;
class Variant;
struct IParameter;
} // namespace Zyk

namespace Vantorin::QX
{

// One outgoing parameter packet of any code, built in place.
class OutgoingParamPacket
{
public:
    // The value of a parameter: PS for a string, PC for a colour, PV for any other.
    Packet& buildValue(Zyk::IParameter& parameter, const char* path, Zyk::uint16 flags);
    // The range of a parameter: PS for a string, PL for a list, PR for any other.
    Packet& buildRange(Zyk::IParameter& parameter, const char* path, Zyk::uint16 flags);

private:
    alignas(ParamStrListPacket) unsigned char storage[sizeof(ParamStrListPacket)];

    template <class P>
    P& make(const char* path, Zyk::uint16 flags);
};

struct ParamPackets
{
    // The parameter's path below root: its component's names from below root down, "/" and its
    // name. False when its controller is no component below (or at) root, or the path is not
    // ASCII or too long for a packet.
    static bool pathBelow(const Zyk::ObjectNode& root, Zyk::IParameter& parameter, Zyk::MutableCString& path);

    // Applies a PV, PS or PC: the value on the wire, the UTF-8 text, the colour. False for
    // any other code or a value the parameter refuses.
    static bool applyValue(Zyk::IParameter& parameter, const ParamPacket& packet, bool update);
    // Applies a PR's range (minimum, maximum, default, formatter and curve by name), then its
    // value; a PL's entries, then its value. Without notifying the controller. A range whose
    // minimum, maximum, default or mid is not finite as a float is refused whole (false, a
    // warning): the parameter keeps its last good range.
    static bool applyRange(Zyk::IParameter& parameter, const ParamRangePacket& packet);
    static void applyList(Zyk::IParameter& parameter, const ParamStrListPacket& packet);

    // "Synchronize": the parameter's entry in "values" (a colour as an integer, a string as
    // text, any other as its value on the wire) and applying one.
    static void writeSyncValue(Zyk::Attributes& values, Zyk::IParameter& parameter);
    static bool applySyncValue(Zyk::IParameter& parameter, const Zyk::Variant& value, bool update);
    // The range object of "ranges" ("min", "max", "def", "units", "curve", "mid") and the
    // texts of "strings" (a list's entries for the values 0 through its maximum). A received
    // tree holds them flat: range and texts are entries of levels.
    static void writeRangeObject(Zyk::Attributes& range, Zyk::IParameter& parameter);
    static bool applyRangeObject(Zyk::IParameter& parameter, const Zyk::Attributes& range);
    static bool applyRangeObject(Zyk::IParameter& parameter, const Zyk::FlatAttributes& levels,
                                 Zyk::FlatAttributes::Index range);
    static void writeListTexts(Zyk::Attributes& strings, Zyk::IParameter& parameter);
    // Entries already equal to the texts stay as they are.
    static void applyListTexts(Zyk::IParameter& parameter, const Zyk::FlatAttributes& levels,
                               Zyk::FlatAttributes::Index texts);
};

} // namespace Vantorin::QX
