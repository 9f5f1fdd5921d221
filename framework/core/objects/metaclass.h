// MetaClass: the static run-time record of a framework class (name, parent, create function,
// persistent name, class UID, script tables). One per class, made by a static initialiser and
// never freed; unless hidden, it enters the module's class registry when it is constructed.
//
// Declaring a class:
//     class Fader : public Object
//     {
//         ZYK_DECLARE_CLASS(Fader, Object)
//         ...
//     };
//     ZYK_DEFINE_CLASS(Fader, Object)                 // in the source file
#pragma once

#include "framework/core/objects/object.h"
#include "framework/core/objects/uid.h"

namespace Zyk
{

// A script method: name, argument description and result type name (null when none).
struct MethodDefinition
{
    const char* name;
    const char* arguments;
    const char* resultType;
};

// A script property: name, type code and type name. Tables end with a row whose name is null.
struct PropertyDefinition
{
    const char* name;
    int32 type;
    const char* typeName;
};

// The run-time class as other modules and the scripting layer see it.
struct ITypeInfo : IUnknown
{
    enum ClassFlags : uint32
    {
        kAbstract = 1 << 0,   // no create function
        kScriptable = 1 << 1, // has a method or a property table
    };

    virtual ITypeInfo* getParentClass() const = 0;
    virtual uint32 getClassFlags() const = 0;
    // The persistent name when the class has one, else the class name.
    virtual const char* getClassName() const = 0;
    virtual const UID& getClassID() const = 0;
    virtual const MethodDefinition* getMethods() const = 0;
    virtual const PropertyDefinition* getProperties() const = 0;
    virtual const void* getModuleReference() const = 0;
    // A new object's IObject part with the creator's reference; null for abstract classes.
    virtual IObject* createInstance() const = 0;

    // {7988774A-59C5-47B0-B839-949C78383AE6}
    ZYK_DECLARE_IID(0x7988774A, 0x59C5, 0x47B0, 0xB8, 0x39, 0x94, 0x9C, 0x78, 0x38, 0x3A, 0xE6)
    // Answered too, for callers that ask by the second identifier.
    // {AA0AD2D0-65DA-4D7E-B063-6D298FB3DA4B}
    static constexpr UIDBytes iid2{0xAA0AD2D0, 0x65DA, 0x4D7E, 0xB0, 0x63, 0x6D,
                                   0x29,       0x8F,   0xB3,   0xDA, 0x4B};
};

class MetaClass : public Uncounted<ITypeInfo>
{
public:
    using CreateFunction = Object* (*)();

    // Registers the record with the module's kernel unless hidden.
    MetaClass(MetaClass* parent, const char* className, CreateFunction create, const char* persistentName,
              bool hidden);
    MetaClass(const MetaClass&) = delete;
    MetaClass& operator=(const MetaClass&) = delete;

    template <class T>
    static Object* newObject()
    {
        return new T;
    }

    MetaClass* getParent() const { return parent; }
    const char* getName() const { return className; }
    const char* getPersistentName() const { return persistentName; }
    // The name the registry files the class under.
    const char* getRegistryName() const { return persistentName ? persistentName : className; }
    const char* getNamespace() const { return scriptNamespace; }
    bool isAbstract() const { return create == nullptr; }

    // A new object (count 1) or null for an abstract class.
    Object* createObject() const;
    bool isClass(const MetaClass& other) const { return this == &other; }
    bool isKindOf(const MetaClass& other) const;

    // Run once by a static initialiser right after the record is constructed.
    void setClassID(const UID& uid);
    void setMethodTable(const MethodDefinition* rows);
    void setPropertyTable(const PropertyDefinition* rows);
    void setNamespace(const char* name);

    // ITypeInfo
    // Also answers the second ID of ITypeInfo.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ITypeInfo* getParentClass() const override { return parent; }
    uint32 getClassFlags() const override;
    const char* getClassName() const override { return getRegistryName(); }
    const UID& getClassID() const override { return classID; }
    const MethodDefinition* getMethods() const override { return methods; }
    const PropertyDefinition* getProperties() const override { return properties; }
    const void* getModuleReference() const override;
    IObject* createInstance() const override;

private:
    MetaClass* parent;
    CreateFunction create;
    const char* className;
    const char* persistentName;
    const MethodDefinition* methods = nullptr;
    const PropertyDefinition* properties = nullptr;
    const char* scriptNamespace = nullptr;
    UID classID;
    uint32 storedFlags = 0;
};

#define ZYK_CONCAT_INNER(a, b) a##b
#define ZYK_CONCAT(a, b) ZYK_CONCAT_INNER(a, b)

// Inside the class body: the class's record and getMetaClass.
#define ZYK_DECLARE_CLASS(Class, Parent)                                                                     \
public:                                                                                                      \
    using SuperClass = Parent;                                                                               \
    static ::Zyk::MetaClass kClass;                                                                          \
    ::Zyk::MetaClass& getMetaClass() const override                                                          \
    {                                                                                                        \
        return kClass;                                                                                       \
    }

// In the source file. The plain form makes a class that is created by name.
#define ZYK_DEFINE_CLASS_FULL(Class, Parent, createFunction, persistentName, hidden)                         \
    ::Zyk::MetaClass Class::kClass(&Parent::kClass, #Class, createFunction, persistentName, hidden);
#define ZYK_DEFINE_CLASS(Class, Parent)                                                                      \
    ZYK_DEFINE_CLASS_FULL(Class, Parent, &::Zyk::MetaClass::newObject<Class>, nullptr, false)
#define ZYK_DEFINE_CLASS_PERSISTENT(Class, Parent, persistentName)                                           \
    ZYK_DEFINE_CLASS_FULL(Class, Parent, &::Zyk::MetaClass::newObject<Class>, persistentName, false)
#define ZYK_DEFINE_CLASS_HIDDEN(Class, Parent)                                                               \
    ZYK_DEFINE_CLASS_FULL(Class, Parent, &::Zyk::MetaClass::newObject<Class>, nullptr, true)
#define ZYK_DEFINE_CLASS_ABSTRACT(Class, Parent) ZYK_DEFINE_CLASS_FULL(Class, Parent, nullptr, nullptr, false)
#define ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(Class, Parent)                                                      \
    ZYK_DEFINE_CLASS_FULL(Class, Parent, nullptr, nullptr, true)

// Static-initialisation setters; place them after the class's ZYK_DEFINE_CLASS. Numbered by
// __COUNTER__, not by line: sources compiled as one translation unit may have setters on one line.
#define ZYK_CLASS_SETUP(statement)                                                                           \
    [[maybe_unused]] static const bool ZYK_CONCAT(zykClassSetup, __COUNTER__) = ((statement), true);
#define ZYK_DEFINE_CLASS_UID(Class, d1, d2, d3, a, b, c, d, e, f, g, h)                                      \
    ZYK_CLASS_SETUP(Class::kClass.setClassID(::Zyk::UID(d1, d2, d3, a, b, c, d, e, f, g, h)))
#define ZYK_DEFINE_CLASS_METHODS(Class, rows) ZYK_CLASS_SETUP(Class::kClass.setMethodTable(rows))
#define ZYK_DEFINE_CLASS_PROPERTIES(Class, rows) ZYK_CLASS_SETUP(Class::kClass.setPropertyTable(rows))
#define ZYK_DEFINE_CLASS_NAMESPACE(Class, name) ZYK_CLASS_SETUP(Class::kClass.setNamespace(name))

} // namespace Zyk
