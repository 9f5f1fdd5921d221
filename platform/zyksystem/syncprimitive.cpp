#include "platform/zyksystem/syncprimitive.h"

namespace Zyk
{

} // namespace Zyk
