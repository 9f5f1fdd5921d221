/*
 * Supplies the class definition of the abstract PortProcessor; its methods are inline or pure
 * virtual.
 */
#include "app/audio/portprocessor.h"

namespace Vantorin::QX
{

ZYK_DEFINE_CLASS_ABSTRACT(PortProcessor, Zyk::Object)

} // namespace Vantorin::QX
