// Boxed::DateTime: a DateTime kept as an object (persistent name "DateTime";
// 1900-01-01 00:00:00.000 when created by name). Equality and order go by its seconds key,
// which ignores milliseconds and counts every month as 31 days and every year as 372.
#pragma once

#include "framework/core/objects/datetime.h"
#include "framework/core/objects/metaclass.h"

namespace Zyk
{
namespace Boxed
{

class DateTime : public Object, public IBoxedDateTime
{
    ZYK_DECLARE_CLASS(DateTime, Object)
public:
    DateTime() = default;
    explicit DateTime(const ::Zyk::DateTime& value) : value(value) {}
    DateTime(const DateTime& other) : Object(other), IBoxedDateTime(), value(other.value) {}

    static int64 secondsKey(const ::Zyk::DateTime& value);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    void setDateTime(const ::Zyk::DateTime& newValue) override { value = newValue; }
    void getDateTime(::Zyk::DateTime& out) const override { out = value; }

    Object* clone() const override { return new DateTime(*this); }
    bool equals(const Object& other) const override;
    int32 compare(const Object& other) const override;
    // "time" as "2012/05/17 08:09:10.011"; loading never fails, unreadable fields become 0.
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
    // Script: properties "year", "month", "day", "hour", "minute", "second", "ms"; method
    // "toSeconds".
    bool getProperty(::Zyk::Variant& result, const CString& name) override;
    bool setProperty(const CString& name, const ::Zyk::Variant& newValue) override;
    bool invokeMethod(::Zyk::Variant& result, IMessage& call) override;

private:
    ::Zyk::DateTime value;

    int32* field(const CString& name);
};

} // namespace Boxed
} // namespace Zyk
