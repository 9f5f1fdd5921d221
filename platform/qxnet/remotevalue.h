// The mapping between a parameter's normalized value (0..1) and its value on the wire, through
// the parameter's bipolar (8) and reversed (16) state flags and its curve, if any. The
// component-tree library's RemoteParamValue binds it to a parameter; here it is a pure function
// so that both sides of a connection and the tests share one definition. Any thread.
#pragma once

#include "platform/base/export.h"
#include "platform/base/types.h"

namespace Vantorin::QX
{

constexpr Zyk::uint32 kRemoteFlagBipolar = 8;
constexpr Zyk::uint32 kRemoteFlagReversed = 16;

// A parameter's value curve: toCurve maps 0..1 onto the curve, fromCurve back.
struct RemoteValueCurve
{
    double (*toCurve)(void* context, double x) = nullptr;
    double (*fromCurve)(void* context, double x) = nullptr;
    void* context = nullptr;
};

// curve may be null (no curve). Arithmetic is in double precision.
QXNET_API double toRemoteValue(double normalized, Zyk::uint32 stateFlags, const RemoteValueCurve* curve);
QXNET_API double fromRemoteValue(double value, Zyk::uint32 stateFlags, const RemoteValueCurve* curve);

} // namespace Vantorin::QX
