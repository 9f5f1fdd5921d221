/*
 * Maps a value onto the wire scale and back; the second function undoes the steps of the first in
 * the opposite order. Without the bipolar flag the curve runs over the value itself, with it over
 * the distance from the centre 0.5, so both halves bend alike.
 */
#include "platform/qxnet/remotevalue.h"

#include <cmath>

namespace Vantorin::QX
{

namespace
{
bool hasCurve(const RemoteValueCurve* curve)
{
    return curve && curve->toCurve && curve->fromCurve;
}
} // namespace

double toRemoteValue(double normalized, Zyk::uint32 stateFlags, const RemoteValueCurve* curve)
{
    bool reversed = (stateFlags & kRemoteFlagReversed) != 0;
    if ((stateFlags & kRemoteFlagBipolar) == 0)
    {
        double x = normalized;
        if (hasCurve(curve))
            x = curve->toCurve(curve->context, x);
        return reversed ? 1.0 - x : x;
    }
    // With a squaring curve, 0.25 gives t = -0.5 and m = 0.5, which the curve turns into 0.25; r =
    // -0.25 then returns as 0.375, or as 0.625 when reversed.
    double t = (normalized - 0.5) * 2.0;
    double sign = t < 0 ? -1.0 : 1.0;
    double m = std::fabs(t);
    if (hasCurve(curve))
        m = curve->toCurve(curve->context, m);
    double r = sign * m;
    if (reversed)
        r = -r;
    return r * 0.5 + 0.5;
}

double fromRemoteValue(double value, Zyk::uint32 stateFlags, const RemoteValueCurve* curve)
{
    bool reversed = (stateFlags & kRemoteFlagReversed) != 0;
    if ((stateFlags & kRemoteFlagBipolar) == 0)
    {
        double x = reversed ? 1.0 - value : value;
        if (hasCurve(curve))
            x = curve->fromCurve(curve->context, x);
        return x;
    }
    double t = value * 2.0 - 1.0;
    double sign = t < 0 ? -1.0 : 1.0;
    double m = std::fabs(t);
    if (hasCurve(curve))
        m = curve->fromCurve(curve->context, m);
    if (reversed)
        sign = -sign;
    return sign * m * 0.5 + 0.5;
}

} // namespace Vantorin::QX
