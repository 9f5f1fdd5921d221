// ComponentClassRegistry: the component classes of the model by class name ("classname" of a
// "qx:Component"), filled by the mixer panel's class registrations and asked by the builder.
// Names compare byte for byte; a name registered twice is created by its first registration.
// One instance per module, made on first use and released when the module's kernel stops;
// registration and lookup on the main thread.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/cstring.h"

#include <vector>

namespace Vantorin::QX
{

class ConsoloComponent;

class ComponentClassRegistry : public Zyk::Object
{
    ZYK_DECLARE_CLASS(ComponentClassRegistry, Zyk::Object)

    // Called with the class name, the parent (may be null) and 0; a new component (one
    // reference for the caller) or null.
    using CreateFunction = Zyk::Object* (*)(const Zyk::CString& className, ConsoloComponent* parent,
                                            Zyk::int32);

    ~ComponentClassRegistry() override;

    static ComponentClassRegistry& instance();

    void registerClass(const Zyk::CString& className, CreateFunction create);
    // The create function of a class made by its default constructor.
    template <class ComponentClass>
    static Zyk::Object* createNew(const Zyk::CString&, ConsoloComponent*, Zyk::int32)
    {
        return new ComponentClass;
    }
    // Null for an empty or unregistered name, or when the create function makes nothing.
    Zyk::Object* createComponent(const Zyk::CString& className, ConsoloComponent* parent,
                                 Zyk::int32 flags) const;

private:
    struct Entry
    {
        Zyk::MutableCString className;
        CreateFunction create;
    };
    std::vector<Entry> entries;
};

} // namespace Vantorin::QX
