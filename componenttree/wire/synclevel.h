// SyncLevel: walking the levels of a "Synchronize" message, which client and server both read
// and write: one level describes one component ("values", "states", "strings", "ranges") and
// holds the levels of its children under "children", by child name.
//
// Used on the thread that builds or reads the message.
#pragma once

#include "platform/zyktext/cstring.h"

#include <functional>

namespace Zyk
{
class Attributes;
class MetaClass;
class Variant;
} // namespace Zyk

namespace Vantorin::QX
{

class ConsoloComponent;

struct SyncLevel
{
    // The attribute list a key of the level holds; null when absent or not a list.
    static Zyk::Attributes* part(const Zyk::Attributes& level, const char* key);
    // Calls each(name, value) for every entry of the list, in order; nothing for null.
    static void forEachEntry(const Zyk::Attributes* list,
                             const std::function<void(const Zyk::CString&, const Zyk::Variant&)>& each);
    // Calls apply(child, childLevel) for every entry of the level's "children" that names a
    // direct child of the component of class kind and holds a list.
    static void applyChildren(const Zyk::Attributes& level, ConsoloComponent& component,
                              const Zyk::MetaClass& kind,
                              const std::function<void(ConsoloComponent&, const Zyk::Attributes&)>& apply);
    // Lets build(child, childLevel) describe every direct child of class kind and keeps, under
    // "children", the levels for which it answered true. True when any was kept.
    static bool buildChildren(Zyk::Attributes& level, ConsoloComponent& component, const Zyk::MetaClass& kind,
                              const std::function<bool(ConsoloComponent&, Zyk::Attributes&)>& build);
};

} // namespace Vantorin::QX
