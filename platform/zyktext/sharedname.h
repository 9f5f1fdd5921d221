// SharedName: the process's one copy of a name that documents repeat (an attribute's name in
// every element of a tree, a parameter's in every preset). IDs made from it share it without
// changing a count, which for a shared buffer is an atomic step on memory every thread reads,
// twice for every entry of every list read and freed. The table is fixed (at most 4,096 names of
// up to 64 bytes), so memory stays bounded whatever the documents say; it is read without a lock
// from any thread.
#pragma once

#include "platform/base/export.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{

// The shared copy of length bytes of name; empty when there is none (a name of more than 64
// bytes or with a zero byte, or one whose places in the table other names took first). A
// MutableCString made from it shares it and copies it before a change, like any shared text.
ZYKTEXT_API CString SharedName(const char* name, int32 length);

} // namespace Zyk
