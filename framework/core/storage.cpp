#include "framework/core/storage.h"

#include "framework/core/metaclass.h"

namespace Zyk
{

// Made only by the code that saves or loads, never by name.
ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(Storage, Object)

} // namespace Zyk
