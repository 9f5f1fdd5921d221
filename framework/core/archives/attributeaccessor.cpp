/*
 * Converts plain C++ values to and from the Variants of an attribute list. Each reader fetches a
 * copy of the named value through valueOf and converts that; each writer wraps its argument in a
 * Variant and passes it to setAttribute. Nothing is kept between calls: the list is asked for anew
 * through getAttributes each time.
 */
#include "framework/core/archives/attributeaccessor.h"

#include "platform/zyktext/variant.h"

namespace Zyk
{

namespace
{

Variant valueOf(const IAttributes& list, const CString& id)
{
    Variant value;
    // The answer is dropped: an Attributes list leaves the Variant empty for a missing name, so
    // getInt64 gives 0 both then and for a stored 0.
    list.getAttribute(value, id);
    return value;
}

} // namespace

int64 AttributeReader::getInt64(const CString& id) const
{
    return valueOf(getAttributes(), id).asInt64();
}

String AttributeReader::getString(const CString& id) const
{
    return valueOf(getAttributes(), id).asString();
}

String AttributeReader::getText(const CString& id) const
{
    String text;
    valueOf(getAttributes(), id).toString(text);
    return text;
}

MutableCString AttributeReader::getCString(const CString& id, uint32 encoding) const
{
    Variant value = valueOf(getAttributes(), id);
    // Numbers are not converted: a stored 42 gives an empty result here, but "42" from getText.
    if (value.getType() != VariantData::kString)
        return MutableCString();
    return MutableCString(value.asString(), encoding);
}

IUnknown* AttributeReader::getObject(const CString& id) const
{
    // The list holds its own reference, so the pointer outlives the copy read here.
    return valueOf(getAttributes(), id).getObject();
}

bool AttributeWriter::setInt(const CString& id, int32 value)
{
    return getAttributes().setAttribute(id, Variant(value), 0);
}

bool AttributeWriter::setInt64(const CString& id, int64 value)
{
    return getAttributes().setAttribute(id, Variant(value), 0);
}

bool AttributeWriter::setDouble(const CString& id, double value)
{
    return getAttributes().setAttribute(id, Variant(value), 0);
}

bool AttributeWriter::setCString(const CString& id, const char* text, uint32 encoding)
{
    String converted;
    converted.appendCString(encoding, text);
    // Flags 0 suffice although the text is a local: an Attributes entry takes its own reference on
    // a string whatever the flags.
    return getAttributes().setAttribute(id, Variant(converted), 0);
}

} // namespace Zyk
