/*
 * Clones an Association through its copy constructor; the caller receives a new object.
 */
#include "framework/core/association.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(Association, Object)

Object* Association::clone() const
{
    return new Association(*this);
}

} // namespace Zyk
