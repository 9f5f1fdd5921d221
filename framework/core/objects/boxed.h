// Boxed values: a Variant, a String or a UID wrapped in an Object, so that they can be kept
// where only objects fit (containers, object values of a Variant, archives, scripts). Each
// has a run-time class that the archives create by name. Value objects for one thread at a
// time.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/string.h"
#include "framework/core/objects/uid.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

struct IBoxedVariant : IUnknown
{
    // A held source gives a held copy.
    virtual void setVariant(const Variant& value) = 0;
    // Held when the boxed value is held.
    virtual void getVariant(Variant& value) const = 0;

    // {BC561730-096D-4FB9-B6C1-F152A98EEE7C}
    ZYK_DECLARE_IID(0xBC561730, 0x096D, 0x4FB9, 0xB6, 0xC1, 0xF1, 0x52, 0xA9, 0x8E, 0xEE, 0x7C)
};

struct IBoxedUID : IUnknown
{
    virtual void setUID(const UIDBytes& uid) = 0;
    virtual void getUID(UIDBytes& uid) const = 0;

    // {CE2D68EA-63F6-4587-A680-5F9EBA2EF0B4}
    ZYK_DECLARE_IID(0xCE2D68EA, 0x63F6, 0x4587, 0xA6, 0x80, 0x5F, 0x9E, 0xBA, 0x2E, 0xF0, 0xB4)
};

namespace Boxed
{

// Persistent name "Variant"; integer 0 when created by name.
class Variant : public Object, public IBoxedVariant
{
    ZYK_DECLARE_CLASS(Variant, Object)
public:
    Variant();
    // A held source is held again.
    explicit Variant(const ::Zyk::Variant& value);
    Variant(const Variant& other);

    const ::Zyk::Variant& get() const { return value; }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    void setVariant(const ::Zyk::Variant& newValue) override;
    void getVariant(::Zyk::Variant& out) const override;

    Object* clone() const override { return new Variant(*this); }
    // Two held objects compare through their own equals; anything else by Variant equality.
    bool equals(const Object& other) const override;
    int32 compare(const Object& other) const override;
    // The value under "value", so that it survives an archive: a plain value as it is, an
    // object as the archive stores objects.
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
    // An object's own text form (a framework object of this module), else the Variant's.
    bool toString(String& text, int32 flags) const override;

private:
    ::Zyk::Variant value;
};

// A Boxed::Variant with a display text as its text form (the entries of list parameters). It
// has the class of Boxed::Variant; a clone is a plain Boxed::Variant.
class VariantWithName : public Variant
{
public:
    VariantWithName(const ::Zyk::Variant& value, const ::Zyk::String& name) : Variant(value), name(name) {}

    const ::Zyk::String& getName() const { return name; }

    bool toString(::Zyk::String& text, int32 flags) const override;

private:
    ::Zyk::String name;
};

// Persistent name "String"; empty when created by name.
class String : public Object
{
    ZYK_DECLARE_CLASS(String, Object)
public:
    String() = default;
    explicit String(const ::Zyk::String& text) : text(text) {}
    String(const String& other) : Object(other), text(other.text) {}

    const ::Zyk::String& get() const { return text; }
    void set(const ::Zyk::String& newText) { text = newText; }

    Object* clone() const override { return new String(*this); }
    bool equals(const Object& other) const override { return compare(other) == 0; }
    // Case-sensitive with another Boxed::String.
    int32 compare(const Object& other) const override;
    // "text"
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
    bool toString(::Zyk::String& out, int32 flags) const override;
    int32 getHashCode(int32 size) const override;

private:
    ::Zyk::String text;
};

// Persistent name "UID"; all bytes 0 when created by name.
class UID : public Object, public IBoxedUID
{
    ZYK_DECLARE_CLASS(UID, Object)
public:
    UID() = default;
    explicit UID(const ::Zyk::UID& uid) : uid(uid) {}
    UID(const UID& other) : Object(other), IBoxedUID(), uid(other.uid) {}

    const ::Zyk::UID& get() const { return uid; }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    void setUID(const UIDBytes& newUid) override { uid = newUid; }
    void getUID(UIDBytes& out) const override { out = uid; }

    Object* clone() const override { return new UID(*this); }
    bool equals(const Object& other) const override;
    // "uid" as braced text; loading fails for an absent or malformed text.
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
    bool toString(::Zyk::String& text, int32 flags) const override;
    int32 getHashCode(int32 size) const override;
    // Script method "equals" with an object or a UID text; result 1 or 0.
    bool invokeMethod(::Zyk::Variant& result, IMessage& call) override;

private:
    ::Zyk::UID uid;
};

} // namespace Boxed

// The hash of a String's code units, for the hash codes of value objects.
uint32 hashOfString(const String& text);

} // namespace Zyk
