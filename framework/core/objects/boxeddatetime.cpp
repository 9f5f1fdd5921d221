/*
 * Lets an object carry a date and time through comparisons, archives and scripts. Equality, order
 * and the script method reduce the fields to one seconds key, while archives store the text form,
 * which also keeps the milliseconds. Scripts reach the single fields through one name lookup that
 * serves both reading and writing; what is not handled here goes on to Object.
 */
#include "framework/core/objects/boxeddatetime.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{
namespace Boxed
{

ZYK_DEFINE_CLASS_PERSISTENT(Boxed::DateTime, Object, "DateTime")

namespace
{

// The row with a null name ends the table. The other names must match those in field(), which
// resolves them when a script reads or writes one.
const PropertyDefinition kDateTimeProperties[] = {
    {"year", VariantData::kInt, "int"},   {"month", VariantData::kInt, "int"},
    {"day", VariantData::kInt, "int"},    {"hour", VariantData::kInt, "int"},
    {"minute", VariantData::kInt, "int"}, {"second", VariantData::kInt, "int"},
    {"ms", VariantData::kInt, "int"},     {nullptr, 0, nullptr}};
const MethodDefinition kDateTimeMethods[] = {{"toSeconds", nullptr, "int64"}, {nullptr, nullptr, nullptr}};

} // namespace

// Static objects of one source file are built in the order of their definitions, so these setters
// must stay below the definition of kClass.
ZYK_DEFINE_CLASS_PROPERTIES(Boxed::DateTime, kDateTimeProperties)
ZYK_DEFINE_CLASS_METHODS(Boxed::DateTime, kDateTimeMethods)

int64 DateTime::secondsKey(const ::Zyk::DateTime& v)
{
    // 32-bit day arithmetic wraps like the stored keys do; unsigned keeps that defined.
    auto days = int32(uint32(v.year) * 372u + uint32(v.month) * 31u + uint32(v.day) - 403u);
    // 23:59:59 gives 86399, so a time of day in range never reaches into the next day's keys.
    auto timeOfDay = int32((uint32(v.hour) * 60u + uint32(v.minute)) * 60u + uint32(v.second));
    // Widened before the multiplication: 2012/05/17 is day 748233, and 748233 * 86400 =
    // 64647331200 does not fit 32 bits. With 08:09:10 (29350) the key is 64647360550.
    return int64(days) * 86400 + timeOfDay;
}

tresult DateTime::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IBoxedDateTime, iid, object)
    return Object::queryInterface(iid, object);
}

bool DateTime::equals(const Object& other) const
{
    if (!other.isKindOf(kClass))
        return Object::equals(other);
    return secondsKey(value) == secondsKey(static_cast<const DateTime&>(other).value);
}

int32 DateTime::compare(const Object& other) const
{
    if (!other.isKindOf(kClass))
        return Object::compare(other);
    // Compared, not subtracted, because the difference of two keys can exceed the int32 result.
    int64 mine = secondsKey(value), theirs = secondsKey(static_cast<const DateTime&>(other).value);
    return mine == theirs ? 0 : mine > theirs ? 1 : -1;
}

bool DateTime::save(const Storage& storage) const
{
    storage.getAttributes().setAttribute("time", ::Zyk::Variant(value.toString()), 0);
    return true;
}

bool DateTime::load(const Storage& storage)
{
    value.fromString(storage.getAttributes().getString("time"));
    return true;
}

// The pointer leads into value itself, so setProperty changes the stored date through it; null
// sends the caller on to Object.
int32* DateTime::field(const CString& name)
{
    struct Field
    {
        const char* name;
        int32 DateTimeData::*member;
    };
    static const Field kFields[] = {{"year", &DateTimeData::year},     {"month", &DateTimeData::month},
                                    {"day", &DateTimeData::day},       {"hour", &DateTimeData::hour},
                                    {"minute", &DateTimeData::minute}, {"second", &DateTimeData::second},
                                    {"ms", &DateTimeData::millisecond}};
    for (const Field& f : kFields)
        if (name == f.name)
            return &(value.*f.member);
    return nullptr;
}

bool DateTime::getProperty(::Zyk::Variant& result, const CString& name)
{
    if (int32* f = field(name))
    {
        result = ::Zyk::Variant(*f);
        return true;
    }
    return Object::getProperty(result, name);
}

bool DateTime::setProperty(const CString& name, const ::Zyk::Variant& newValue)
{
    if (int32* f = field(name))
    {
        *f = newValue.asInt();
        return true;
    }
    return Object::setProperty(name, newValue);
}

bool DateTime::invokeMethod(::Zyk::Variant& result, IMessage& call)
{
    if (call.getID() == "toSeconds")
    {
        result = ::Zyk::Variant(secondsKey(value));
        return true;
    }
    return Object::invokeMethod(result, call);
}

} // namespace Boxed
} // namespace Zyk
