// ParamListText: the entries of a list parameter as they travel in a PL packet. The sender
// formats the indexes 0 up to and including the parameter's maximum, each as the parameter
// shows that index, joins them as UTF-8 with "\n" between them (no trailing separator) and
// fits the text into the packet's 1024-byte field. The receiver splits the text at "\n",
// skips empty pieces and makes each remaining piece one entry, in order.
//
// A text longer than the field can take is cut at the last whole UTF-8 sequence at or below
// 1023 bytes, so the last entry may lose its end but never carries half a character.
//
// Stateless; on the thread that may read or change the parameter.
#pragma once

#include "platform/base/iparameter.h"
#include "platform/qxnet/packet.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::QX
{

class ParamListText
{
public:
    // The most text bytes a PL carries, before its terminating NUL.
    static constexpr Zyk::int32 kMaxTextBytes = Zyk::int32(kListTextBytes) - 1;

    // Calls each(index, text) with the parameter's text of every index from 0 up to and
    // including its maximum as an integer (none when the maximum is negative), until each
    // answers false.
    template <class Each>
    static void forEachEntry(Zyk::IParameter& parameter, Each&& each);

    // The entries of the parameter, joined and cut to fit a PL.
    static Zyk::MutableCString build(Zyk::IParameter& parameter);
    // Writes build's text into the packet's list field.
    static void write(ParamStrListPacket& packet, Zyk::IParameter& parameter);

    // Calls each(piece, length) for every non-empty "\n"-separated piece of the text (length
    // bytes; -1 up to its NUL), in order; returns how many pieces there were.
    template <class Each>
    static Zyk::int32 split(const char* text, Zyk::int32 length, Each&& each);
    // Replaces the entries of a list parameter with the pieces of a PL text (UTF-8; a malformed
    // sequence becomes U+FFFD). Nothing is told to the controller. False, with nothing changed,
    // when the parameter has no list of entries.
    static bool apply(Zyk::IParameter& parameter, const char* text, Zyk::int32 length);

    // How many bytes of the text (length bytes) to keep so that at most maxBytes remain and
    // the cut falls between two UTF-8 sequences.
    static Zyk::int32 cutLength(const char* text, Zyk::int32 length, Zyk::int32 maxBytes);
};

template <class Each>
void ParamListText::forEachEntry(Zyk::IParameter& parameter, Each&& each)
{
    Zyk::Variant maximum;
    parameter.getMax(maximum);
    // Counted in 64 bits: a maximum of the largest integer must not wrap the index.
    const Zyk::int64 last = maximum.asInt();
    for (Zyk::int64 index = 0; index <= last; ++index)
    {
        Zyk::String text;
        parameter.toString(text, Zyk::Variant(Zyk::int32(index)));
        if (!each(Zyk::int32(index), text))
            return;
    }
}

template <class Each>
Zyk::int32 ParamListText::split(const char* text, Zyk::int32 length, Each&& each)
{
    if (!text)
        return 0;
    const char* end = text + (length < 0 ? Zyk::int32(__builtin_strlen(text)) : length);
    Zyk::int32 pieces = 0;
    for (const char* start = text; start < end;)
    {
        const char* stop = start;
        while (stop < end && *stop != '\n')
            ++stop;
        if (stop > start)
        {
            each(start, Zyk::int32(stop - start));
            ++pieces;
        }
        start = stop + 1;
    }
    return pieces;
}

} // namespace Vantorin::QX
