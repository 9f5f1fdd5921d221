/*
 * Wraps a variant, a string and an identifier as objects that can be compared, stored and shown as
 * text. Saving writes at most one named attribute, which the same class's load reads back. Strings
 * and identifiers also supply hash codes, both reduced to a bucket in the same way. Inside this
 * namespace the short names mean the boxes, so the plain types are written with a leading ::Zyk.
 */
#include "framework/core/objects/boxed.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "platform/zyktext/zyktext.h"

namespace Zyk
{

uint32 hashOfString(const String& text)
{
    // The text library's word-at-a-time hash: the system's byte-wise hash took more than twice
    // as long as the standard library's hash of the same text. Hash codes live only in this
    // process.
    return HashBytes(text.getChars(), std::size_t(text.length()) * sizeof(uchar16));
}

namespace
{

// The top bit is masked off before the division: hash 0x80000005 with size 4 becomes 5 and lands
// in bucket 1. A size of zero or less gives bucket 0, which avoids a division by zero.
int32 bucketOf(uint32 hash, int32 size)
{
    return size <= 0 ? 0 : int32((hash & 0x7FFFFFFF) % uint32(size));
}

} // namespace

namespace Boxed
{

ZYK_DEFINE_CLASS_PERSISTENT(Boxed::Variant, Object, "Variant")
ZYK_DEFINE_CLASS_PERSISTENT(Boxed::String, Object, "String")
ZYK_DEFINE_CLASS_PERSISTENT(Boxed::UID, Object, "UID")

namespace
{

const MethodDefinition kUIDMethods[] = {{"equals", "object_or_string", "bool"}, {nullptr, nullptr, nullptr}};

} // namespace

ZYK_DEFINE_CLASS_METHODS(Boxed::UID, kUIDMethods)

Variant::Variant() : value(int32(0)) {}

Variant::Variant(const ::Zyk::Variant& value) : value(value) {}

Variant::Variant(const Variant& other) : Object(other), IBoxedVariant(), value(other.value) {}

tresult Variant::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IBoxedVariant, iid, object)
    return Object::queryInterface(iid, object);
}

void Variant::setVariant(const ::Zyk::Variant& newValue)
{
    value = newValue;
}

void Variant::getVariant(::Zyk::Variant& out) const
{
    out = value;
}

bool Variant::equals(const Object& other) const
{
    if (!other.isKindOf(kClass))
        return Object::equals(other);
    const ::Zyk::Variant& theirs = static_cast<const Variant&>(other).value;
    // Two held objects are compared by their own equals, so distinct objects with the same content
    // can match. If either one cannot be cast to Object, the plain variant comparison below
    // decides.
    if (value.getType() == VariantData::kObject && theirs.getType() == VariantData::kObject)
    {
        Object* mine = Object::castFrom(value.getObject());
        Object* their = Object::castFrom(theirs.getObject());
        if (mine && their)
            return mine->equals(*their);
    }
    return value == theirs;
}

int32 Variant::compare(const Object& other) const
{
    if (!other.isKindOf(kClass))
        return Object::compare(other);
    // Asked first, so that the result is 0 whenever equals says so, also for distinct held objects
    // with the same content.
    if (equals(other))
        return 0;
    return value > static_cast<const Variant&>(other).value ? 1 : -1;
}

bool Variant::save(const Storage& storage) const
{
    // An empty value writes no attribute, and load accepts its absence as success.
    if (value.getType() == VariantData::kEmpty)
        return true;
    return storage.getAttributes().setAttribute("value", value, IAttributes::kShare);
}

bool Variant::load(const Storage& storage)
{
    ::Zyk::Variant loaded;
    if (storage.getAttributes().getAttribute(loaded, "value"))
    {
        // Shared before it is kept, so the box does not depend on a text or object that the
        // storage may let go.
        loaded.share();
        value = loaded;
    }
    return true;
}

bool Variant::toString(::Zyk::String& text, int32 flags) const
{
    if (value.getType() == VariantData::kObject)
    {
        Object* object = Object::castFrom(value.getObject());
        // A held object supplies its own text; one that is null or cannot be cast gives false and
        // leaves the text untouched.
        return object ? object->toString(text, flags) : false;
    }
    return value.toString(text);
}

bool VariantWithName::toString(::Zyk::String& text, int32) const
{
    text = name;
    return true;
}

int32 String::compare(const Object& other) const
{
    if (!other.isKindOf(kClass))
        return Object::compare(other);
    int32 result = text.compare(static_cast<const String&>(other).text, true);
    // Reduced to -1, 0 or 1, whatever size the text comparison returns.
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

bool String::save(const Storage& storage) const
{
    return storage.getAttributes().setAttribute("text", ::Zyk::Variant(text), 0);
}

bool String::load(const Storage& storage)
{
    text = storage.getAttributes().getText("text");
    return true;
}

bool String::toString(::Zyk::String& out, int32) const
{
    out = text;
    return true;
}

int32 String::getHashCode(int32 size) const
{
    return bucketOf(hashOfString(text), size);
}

tresult UID::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IBoxedUID, iid, object)
    return Object::queryInterface(iid, object);
}

bool UID::equals(const Object& other) const
{
    if (!other.isKindOf(kClass))
        return Object::equals(other);
    return uid == static_cast<const UID&>(other).uid;
}

bool UID::save(const Storage& storage) const
{
    ::Zyk::String text;
    // Load and the script method parse the braced form too, so the format must change in all of
    // these places together.
    uid.toString(text, ::Zyk::UID::kBraced);
    return storage.getAttributes().setAttribute("uid", ::Zyk::Variant(text), 0);
}

bool UID::load(const Storage& storage)
{
    ::Zyk::String text = storage.getAttributes().getString("uid");
    // An empty or unreadable text makes the load fail, whereas the variant and string boxes above
    // report success in every case.
    return !text.isEmpty() && uid.fromString(text, ::Zyk::UID::kBraced);
}

bool UID::toString(::Zyk::String& text, int32) const
{
    uid.toString(text, ::Zyk::UID::kBraced);
    return true;
}

int32 UID::getHashCode(int32 size) const
{
    return bucketOf(uid.hash(), size);
}

bool UID::invokeMethod(::Zyk::Variant& result, IMessage& call)
{
    if (call.getID() != "equals")
        return Object::invokeMethod(result, call);
    const ::Zyk::Variant& argument = call.getArg(0);
    bool same = false;
    if (argument.getType() == VariantData::kObject)
    {
        Object* other = Object::castFrom(argument.getObject());
        same = other && equals(*other);
    }
    else if (argument.getType() == VariantData::kString)
    {
        ::Zyk::UID parsed;
        // The comparison runs only after the text was parsed, so a malformed text gives 0 and is
        // never matched through the default identifier.
        same = parsed.fromString(argument.asString(), ::Zyk::UID::kBraced) && parsed == uid;
    }
    // Scripts receive an integer 1 or 0; an argument that is neither object nor string gives 0.
    result = ::Zyk::Variant(int32(same ? 1 : 0));
    return true;
}

} // namespace Boxed

} // namespace Zyk
