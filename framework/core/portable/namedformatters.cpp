#include "framework/core/portable/namedformatters.h"

#include "framework/core/portable/registrationorder.h"

// Weak, so that a library that defines the hook takes its place at link time.
__attribute__((weak)) void registerNamedFormatters() {}

namespace
{

struct NamedFormattersRegistration
{
    NamedFormattersRegistration() { registerNamedFormatters(); }
};

NamedFormattersRegistration namedFormattersRegistration
    __attribute__((init_priority(ZYK_INIT_PRIORITY_NAMED_FORMATTERS)));

} // namespace
