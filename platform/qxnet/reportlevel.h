// The levels a caller gives QXReportMessage (qxnet.h), which the host's report function reads.
#pragma once

#include "platform/base/types.h"

namespace Vantorin::QX
{

// A line for the developer's debug output.
inline constexpr Zyk::int32 kReportDebug = 0;
// A line the host also keeps in its log, because a user may need to read it later.
inline constexpr Zyk::int32 kReportLogged = 1;

} // namespace Vantorin::QX
