/*
 * Converts between a live parameter and its forms on the wire, in both directions: binary packets
 * for single changes and JSON attributes for a whole tree. Ranges meet in one place: a received
 * packet or range object becomes a ParamRangePacket, has its four bounds checked, and reaches the
 * parameter through takeRange, which first compares it with what fillRange reads back. Outgoing
 * ranges, packet or JSON, come from fillRange too, so both sides hold the same single-precision
 * numbers and a repeated range is recognised. Values pass through RemoteParamValue or
 * RemoteParamColor, and list entries through ParamListText or a queue of texts. Where a range or
 * list arrives together with a value, the value is set last.
 */
#include "componenttree/wire/parampackets.h"

#include "componenttree/model/consolocomponent.h"
#include "componenttree/model/modeltext.h"
#include "componenttree/wire/paramlisttext.h"
#include "componenttree/wire/remoteparamcolor.h"
#include "componenttree/wire/remoteparamvalue.h"
#include "framework/components/listparam.h"
#include "framework/components/paramcurve.h"
#include "framework/core/archives/attributequeue.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/formatters/formatter.h"
#include "framework/core/objects/debug.h"
#include "platform/base/iformatter.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyktext/variant.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

// The range of a parameter as a PR carries it, the value aside.
void fillRange(ParamRangePacket& packet, IParameter& parameter)
{
    // The packet must have been through init first: mid and the two names are written only when
    // the parameter has them, and otherwise keep what init left there.
    Variant minimum, maximum, def;
    parameter.getMin(minimum);
    parameter.getMax(maximum);
    parameter.getDefault(def);
    packet.minimum = minimum.asFloat();
    packet.maximum = maximum.asFloat();
    packet.defaultValue = def.asFloat();
    IParamCurve* curve = parameter.getCurve();
    if (auto* interpolator = unknown_cast<InterpolatorCurve>(curve))
        packet.mid = float(interpolator->getMid());
    if (curve && curve->getName())
        packet.setCurveName(curve->getName());
    IFormatter* formatter = parameter.getFormatter();
    if (formatter && formatter->getFactoryName())
        packet.setFormatterName(formatter->getFactoryName());
}

// An empty name gives null, which takeRange passes on, so a range without a formatter removes the
// one the parameter had.
SharedPtr<IFormatter> formatterNamed(std::string_view name, float minimum, float maximum)
{
    if (name.empty())
        return nullptr;
    // The view need not end in a NUL, hence the std::string copy before the name becomes a C
    // string. adopt takes over the reference the factory returned instead of adding one.
    auto formatter =
        SharedPtr<IFormatter>::adopt(FormatterRegistrar::createFormatter(CString(std::string(name).c_str())));
    // Only a formatter that offers IFormatterRange is told the bounds; others are returned as
    // created.
    if (UnknownPtr<IFormatterRange> range{formatter.get()})
        range->setRange(Variant(double(minimum)), Variant(double(maximum)));
    return formatter;
}

SharedPtr<IParamCurve> curveNamed(std::string_view name, float minimum, float maximum, float mid)
{
    if (name.empty())
        return nullptr;
    auto curve = SharedPtr<IParamCurve>::adopt(
        ParamCurveFactory::instance().createCurve(CString(std::string(name).c_str())));
    // mid has a use only for an InterpolatorCurve. Any other curve is returned without bounds.
    if (auto* interpolator = unknown_cast<InterpolatorCurve>(curve.get()))
        interpolator->setRange(minimum, maximum, mid);
    return curve;
}

// A bound that overflows single precision would leave the parameter's normalized value NaN,
// after which it takes no value and can no longer be written to "Synchronize".
bool finiteAsFloat(double value)
{
    // The test is made on the double, before any narrowing: 1e39 is finite as a double but exceeds
    // the largest float, about 3.4e38, so it is refused.
    return std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<float>::max());
}

// The bounds must come in the order minimum, maximum, default, mid, because names is matched to
// them by position for the warning. The parameter is only read for its name, so a refusal leaves
// it unchanged.
bool isFiniteRange(IParameter& parameter, const double (&bounds)[4])
{
    static const char* const names[] = {"min", "max", "def", "mid"};
    for (int i = 0; i < 4; ++i)
        if (!finiteAsFloat(bounds[i]))
        {
            debugWarning("Range of %s refused: %s is %g\n", parameter.getName().str(), names[i], bounds[i]);
            return false;
        }
    return true;
}

// Minimum, maximum, default, formatter and curve of a PR (the value aside).
bool sameRange(const ParamRangePacket& a, const ParamRangePacket& b)
{
    // Exact float comparison works because both packets hold values already narrowed to float: a
    // bound of 0.1 is rounded the same way on both sides. A range without a mid has init's value
    // in each packet, so it compares equal as well.
    return a.minimum == b.minimum && a.maximum == b.maximum && a.defaultValue == b.defaultValue &&
           a.mid == b.mid && a.getFormatterName() == b.getFormatterName() &&
           a.getCurveName() == b.getCurveName();
}

// Callers check the bounds with isFiniteRange first; nothing here refuses a value.
void takeRange(IParameter& parameter, const ParamRangePacket& packet)
{
    // Every "Synchronize" repeats the ranges of mutable parameters. Taking one that is already
    // in place would make a new formatter and curve and tell every view of the parameter that it
    // changed.
    ParamRangePacket current;
    current.init();
    fillRange(current, parameter);
    if (sameRange(current, packet))
        return;
    parameter.setMin(Variant(double(packet.minimum)));
    parameter.setMax(Variant(double(packet.maximum)));
    parameter.setDefault(Variant(double(packet.defaultValue)));
    // The SharedPtr is a temporary that gives up its reference at the end of the statement, so the
    // formatter lives on only through a reference the parameter takes. The same holds for the
    // curve.
    parameter.setFormatter(formatterNamed(packet.getFormatterName(), packet.minimum, packet.maximum).get());
    parameter.setCurve(curveNamed(packet.getCurveName(), packet.minimum, packet.maximum, packet.mid).get());
}

bool isNumber(const Variant& value)
{
    return value.getType() == Variant::kInt || value.getType() == Variant::kFloat;
}

} // namespace

template <class P>
P& OutgoingParamPacket::make(const char* path, uint16 flags)
{
    // The packet is built over whatever storage held before, so a reference returned by an earlier
    // build is dead once the next one starts, and none may outlive this object. P must be no
    // larger than ParamStrListPacket, which sizes the storage.
    P* packet = new (storage) P;
    packet->init();
    packet->setPath(path);
    packet->flags = flags;
    return *packet;
}

Packet& OutgoingParamPacket::buildValue(IParameter& parameter, const char* path, uint16 flags)
{
    switch (parameter.getType())
    {
    case IParameter::kString:
    {
        auto& packet = make<ParamStringPacket>(path, flags);
        String text;
        parameter.getString(text);
        packet.setString(text.toUtf8().c_str());
        return packet;
    }
    case IParameter::kColor:
    {
        auto& packet = make<ParamColorPacket>(path, flags);
        packet.color = RemoteParamColor::get(parameter);
        return packet;
    }
    // A list lands here too: its value alone travels as a number, without its entries.
    default:
    {
        auto& packet = make<ParamValuePacket>(path, flags);
        packet.value = float(RemoteParamValue(&parameter).getRemote());
        return packet;
    }
    }
}

Packet& OutgoingParamPacket::buildRange(IParameter& parameter, const char* path, uint16 flags)
{
    // A string has no bounds to send, so its text stands in for the range.
    if (parameter.getType() == IParameter::kString)
        return buildValue(parameter, path, flags);
    if (parameter.getType() == IParameter::kList)
    {
        auto& packet = make<ParamStrListPacket>(path, flags);
        packet.value = float(RemoteParamValue(&parameter).getRemote());
        ParamListText::write(packet, parameter);
        return packet;
    }
    auto& packet = make<ParamRangePacket>(path, flags);
    packet.value = float(RemoteParamValue(&parameter).getRemote());
    fillRange(packet, parameter);
    return packet;
}

bool ParamPackets::pathBelow(const ObjectNode& root, IParameter& parameter, MutableCString& path)
{
    // The walk starts at the owning component and puts each name in front until it meets root,
    // whose own name is left out. For a parameter "gain" in "Mixer" inside "Strip" below root, the
    // text grows from "gain" to "Mixer/gain" to "Strip/Mixer/gain"; a parameter owned by root
    // itself stays "gain".
    auto* owner = unknown_cast<ConsoloComponent>(parameter.getController());
    std::string text(parameter.getName().str());
    const ObjectNode* node = owner;
    for (; node && node != &root; node = node->getParent())
        text.insert(0, node->getName().toUtf8() + "/");
    // node is null when there was no owning component or the walk passed the top of the tree
    // without meeting root. With the text known to be ASCII, its byte count is its character
    // count, so size can be held against the limit. path is written only after these tests.
    if (node != &root || !isAscii(text) ||
        text.size() > std::size_t(ConsoloComponent::kMaxParameterPathChars))
        return false;
    path = MutableCString(text.c_str());
    return true;
}

bool ParamPackets::applyValue(IParameter& parameter, const ParamPacket& packet, bool update)
{
    // The code decides which struct the packet is cast to, so the caller must pass a packet whose
    // storage really is that struct, not a bare ParamPacket carrying the code.
    switch (packet.code)
    {
    case kParamValue:
        return RemoteParamValue(&parameter)
            .setRemote(static_cast<const ParamValuePacket&>(packet).value, update);
    case kParamString:
        parameter.fromString(fromUtf8(std::string(static_cast<const ParamStringPacket&>(packet).getString())),
                             update);
        return true;
    case kParamColor:
        return RemoteParamColor::set(parameter, static_cast<const ParamColorPacket&>(packet).color, update);
    default:
        return false;
    }
}

bool ParamPackets::applyRange(IParameter& parameter, const ParamRangePacket& packet)
{
    // Checked before the first setter runs, so a refused packet changes neither range nor value.
    if (!isFiniteRange(parameter, {packet.minimum, packet.maximum, packet.defaultValue, packet.mid}))
        return false;
    takeRange(parameter, packet);
    // Set after the range, so that the value meets the new bounds and not the old ones. The true
    // below answers for the range alone.
    RemoteParamValue(&parameter).setRemote(packet.value, false);
    return true;
}

void ParamPackets::applyList(IParameter& parameter, const ParamStrListPacket& packet)
{
    const std::string_view text = packet.getList();
    // The entries go in before the value, which for a list selects among them. The length is
    // passed along, so split does not look for a NUL.
    ParamListText::apply(parameter, text.data(), int32(text.size()));
    RemoteParamValue(&parameter).setRemote(packet.value, false);
}

void ParamPackets::writeSyncValue(Attributes& values, IParameter& parameter)
{
    const CString& name = parameter.getName();
    switch (parameter.getType())
    {
    case IParameter::kColor:
        values.setInt64(name, int64(RemoteParamColor::get(parameter)));
        break;
    case IParameter::kString:
    {
        String text;
        parameter.getString(text);
        values.setAttribute(name, Variant(text), 0);
        break;
    }
    // For a list this writes only the number; its texts go separately through writeListTexts.
    default:
        values.setDouble(name, RemoteParamValue(&parameter).getRemote());
        break;
    }
}

bool ParamPackets::applySyncValue(IParameter& parameter, const Variant& value, bool update)
{
    if (isNumber(value))
    {
        // The parameter's type, not the JSON number, decides that this is a colour. The mask keeps
        // the low 32 bits, so -1 and 4294967295 both give 0xFFFFFFFF.
        if (parameter.getType() == IParameter::kColor)
            return RemoteParamColor::set(parameter, uint32(value.asInt64() & 0xFFFFFFFF), update);
        return RemoteParamValue(&parameter).setRemote(value.asDouble(), update);
    }
    if (value.getType() != Variant::kString)
        return false;
    // Text is accepted for every parameter type, and the parameter parses it itself.
    parameter.fromString(value.asString(), update);
    return true;
}

void ParamPackets::writeRangeObject(Attributes& range, IParameter& parameter)
{
    // Going through a packet rounds the bounds to float just as a PR does, so the receiver's
    // comparison in takeRange finds an unchanged range equal.
    ParamRangePacket packet;
    packet.init();
    fillRange(packet, parameter);
    range.setDouble("min", packet.minimum);
    range.setDouble("max", packet.maximum);
    range.setDouble("def", packet.defaultValue);
    // An empty name is left out rather than written as "", and applyRangeObject reads a missing
    // key as an empty name.
    if (!packet.getFormatterName().empty())
        range.setCString("units", std::string(packet.getFormatterName()).c_str(), kEncodingASCII);
    if (!packet.getCurveName().empty())
        range.setCString("curve", std::string(packet.getCurveName()).c_str(), kEncodingASCII);
    if (unknown_cast<InterpolatorCurve>(parameter.getCurve()))
        range.setDouble("mid", packet.mid);
}

bool ParamPackets::applyRangeObject(IParameter& parameter, const Attributes& range)
{
    // Wraps the attributes as a single nameless list, which becomes entry 0, so both forms of
    // range object share the code of the other overload.
    FlatAttributes flat;
    flat.beginList(nullptr, 0);
    flat.append(range);
    flat.end();
    return applyRangeObject(parameter, flat, 0);
}

bool ParamPackets::applyRangeObject(IParameter& parameter, const FlatAttributes& levels,
                                    FlatAttributes::Index range)
{
    if (!levels.isList(range))
        return false;
    ParamRangePacket packet;
    packet.init();
    // fields, keys and bounds run in parallel, in the order isFiniteRange expects; a change to one
    // must be made in all.
    float* fields[] = {&packet.minimum, &packet.maximum, &packet.defaultValue, &packet.mid};
    const char* keys[] = {"min", "max", "def", "mid"};
    // A key that is missing or not a number leaves init's value in place, not the parameter's
    // current bound.
    double bounds[4] = {packet.minimum, packet.maximum, packet.defaultValue, packet.mid};
    for (int i = 0; i < 4; ++i)
        if (const FlatAttributes::Index entry = levels.find(range, keys[i]);
            entry != FlatAttributes::kNone && isNumber(levels.value(entry)))
            bounds[i] = levels.value(entry).asDouble();
    if (!isFiniteRange(parameter, bounds))
        return false;
    // Narrowed only now that each bound is known to fit a float.
    for (int i = 0; i < 4; ++i)
        *fields[i] = float(bounds[i]);
    auto text = [&](const char* key)
    {
        const FlatAttributes::Index entry = levels.find(range, key);
        return entry == FlatAttributes::kNone
                   ? MutableCString()
                   : MutableCString(levels.value(entry).asString(), kEncodingASCII);
    };
    packet.setFormatterName(text("units").str());
    packet.setCurveName(text("curve").str());
    takeRange(parameter, packet);
    return true;
}

void ParamPackets::writeListTexts(Attributes& strings, IParameter& parameter)
{
    auto texts = makeShared<AttributeQueue>();
    ParamListText::forEachEntry(parameter,
                                [&](int32, const String& text)
                                {
                                    texts->enqueue(Variant(text), 0);
                                    // Answering true asks for the next entry up to the maximum.
                                    // Unlike ParamListText::build, no byte limit ends the list
                                    // early.
                                    return true;
                                });
    strings.setObject(parameter.getName(), texts.get(), IAttributes::kShare);
}

void ParamPackets::applyListTexts(IParameter& parameter, const FlatAttributes& levels,
                                  FlatAttributes::Index texts)
{
    UnknownPtr<IListParam> list{&parameter};
    if (!list || !levels.isQueue(texts))
        return;
    // A tree sent again mostly repeats its lists: rebuilding each would cost more than the rest
    // of applying it.
    Variant maximum, entry;
    parameter.getMax(maximum);
    int32 count = 0;
    for (FlatAttributes::Index i = levels.begin(texts); i < levels.end(texts); i = levels.after(i))
        ++count;
    // The maximum is the last index, so three texts need a maximum of 2 and an empty queue matches
    // only -1. A different count skips the comparison below and goes straight to rebuilding.
    bool same = maximum.asInt64() == count - 1;
    // A list of plain texts lends each without a reference to count.
    const ListParam* plain = unknown_cast<ListParam>(&parameter);
    count = 0;
    for (FlatAttributes::Index i = levels.begin(texts); same && i < levels.end(texts); i = levels.after(i))
    {
        // Falls back to getValueAt when the parameter is no ListParam or textAt lends nothing. A
        // borrowed text stays valid because nothing changes the list during this loop.
        if (const String* own = plain ? plain->textAt(count) : nullptr)
            entry = Variant(*own);
        else
            list->getValueAt(entry, count);
        ++count;
        const Variant& text = levels.value(i);
        // The texts compared where they stand, without a String of each.
        same = entry.getType() == Variant::kString && text.getType() == Variant::kString &&
               (entry.string && text.string ? entry.string->compare(*text.string, 0) == 0
                                            : entry.asString() == text.asString());
    }
    if (same)
        return;
    list->removeAll();
    // Nested lists and queues are skipped, as they have no text of their own. An empty text is
    // still appended here, whereas ParamListText::split drops empty pieces.
    for (FlatAttributes::Index i = levels.begin(texts); i < levels.end(texts); i = levels.after(i))
        if (!levels.isList(i) && !levels.isQueue(i))
            list->appendString(levels.value(i).asString(), -1);
}

} // namespace Vantorin::QX
