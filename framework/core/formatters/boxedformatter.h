// Boxed::Formatter: a formatter kept as an object, so scripts can print and scan with it. Not
// created by name. Without a formatter (as its create function makes it) it prints and scans
// nothing.
#pragma once

#include "framework/core/formatters/formatter.h"
#include "framework/core/objects/metaclass.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{
namespace Boxed
{

class Formatter : public Object, public IFormatter
{
    ZYK_DECLARE_CLASS(Formatter, Object)
public:
    Formatter() = default;
    // Retains the formatter.
    explicit Formatter(IFormatter* formatter) : formatter(formatter) {}
    Formatter(const Formatter& other) : Object(other), IFormatter(), formatter(other.formatter) {}

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    // IFormatter, passed on to the held formatter.
    int32 getFlags() override;
    bool printString(::Zyk::String& text, const ::Zyk::Variant& value) override;
    bool scanString(::Zyk::Variant& value, const ::Zyk::String& text) override;
    const char* getFactoryName() override;

    Object* clone() const override { return new Formatter(*this); }
    // Script: "print" (value -> string) and "scan" (string -> value).
    bool invokeMethod(::Zyk::Variant& result, IMessage& call) override;

private:
    SharedPtr<IFormatter> formatter;
};

} // namespace Boxed
} // namespace Zyk
