/*
 * Wraps a formatter in an object and passes calls on to it, with neutral answers when none is
 * held: no flags, no name, and false from printing and scanning. Scripts reach the same two
 * conversions through invokeMethod.
 */
#include "framework/core/formatters/boxedformatter.h"

#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{
namespace Boxed
{

ZYK_DEFINE_CLASS_HIDDEN(Boxed::Formatter, Object)

namespace
{

// The names must match those compared in invokeMethod; the null entry ends the table.
const MethodDefinition kFormatterMethods[] = {
    {"print", "value", "string"}, {"scan", "string", "value"}, {nullptr, nullptr, nullptr}};

} // namespace

ZYK_DEFINE_CLASS_METHODS(Boxed::Formatter, kFormatterMethods)

tresult Formatter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IFormatter, iid, object)
    return Object::queryInterface(iid, object);
}

int32 Formatter::getFlags()
{
    return formatter ? formatter->getFlags() : 0;
}

bool Formatter::printString(::Zyk::String& text, const ::Zyk::Variant& value)
{
    return formatter && formatter->printString(text, value);
}

bool Formatter::scanString(::Zyk::Variant& value, const ::Zyk::String& text)
{
    return formatter && formatter->scanString(value, text);
}

const char* Formatter::getFactoryName()
{
    return formatter ? formatter->getFactoryName() : nullptr;
}

bool Formatter::invokeMethod(::Zyk::Variant& result, IMessage& call)
{
    if (call.getID() == "print")
    {
        ::Zyk::String text;
        // The outcome is not passed on: if printing fails without writing, the script receives the
        // empty text and the call still counts as handled.
        printString(text, call.getArg(0));
        result = ::Zyk::Variant::held(text);
        return true;
    }
    if (call.getID() == "scan")
    {
        ::Zyk::Variant value;
        // Likewise, a scan that assigns nothing hands the script a default variant.
        scanString(value, call.getArg(0).asString());
        value.share();
        result = value;
        return true;
    }
    return Object::invokeMethod(result, call);
}

} // namespace Boxed
} // namespace Zyk
