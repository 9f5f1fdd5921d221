// The kit's counted references and its process-wide lock.
//
// Systems, buses and devices are counted objects: a reference adds a count, dropping it removes
// one, and the last drop deletes the object. A holder may keep a bus or device past its
// removal; the object then answers its operations with the kit's errors, never with memory
// that is gone.
//
// The lock guards the kit's lists (buses of the system, devices of a bus, listeners of a bus or
// device). It is recursive, since a listener that the kit calls under it may call the kit again.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"

#include <mutex>

namespace tcat::dice
{

template <class T>
using reference = Zyk::SharedPtr<T>;

// The base of every counted kit object.
using counted = Zyk::RefCounted<Zyk::IUnknown>;

std::recursive_mutex& kit_lock();

} // namespace tcat::dice
