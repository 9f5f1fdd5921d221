// StringParam: a text value (a channel name, a header text), type 3. Only text sets it; numbers
// given from outside become their text through the assignment rules of Parameter. Main thread
// only.
#pragma once

#include "framework/components/parameter.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class StringParam : public Parameter
{
    ZYK_DECLARE_CLASS(StringParam, Parameter)

    explicit StringParam(const CString& name = CString()) : Parameter(name) {}
    StringParam(const StringParam& other) = default;

    Object* clone() const override { return new StringParam(*this); }

    int32 getType() const override { return kString; }
    void getValue(Variant& result) const override;
    // Only a string value is taken (through fromString); anything else is ignored.
    void setValue(const Variant& value, bool update) override;
    void getMin(Variant& result) const override;
    void getMax(Variant& result) const override;
    void getDefault(Variant& result) const override;
    void setDefault(const Variant& value) override;
    // The current text; the value given is not used.
    void toString(String& result, const Variant& value) const override;
    void getString(String& result) const override { result = text; }
    // Case-sensitive: a text that differs only in case is a change.
    void fromString(const String& newText, bool update) override;

private:
    String text;
    String defaultText;
};

} // namespace Zyk
