// Typed access to an attribute list. AttributeReader and AttributeWriter are mix-ins over one
// operation, getAttributes; Attributes mixes in both for its own list, and AttributeAccessor
// gives the same access to any IAttributes, such as a list of another module.
#pragma once

#include "platform/zyktext/cstring.h"
#include "framework/core/archives/iattributes.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class AttributeReader
{
public:
    virtual const IAttributes& getAttributes() const = 0;

    // An integer as it is, a float truncated toward zero, anything else 0.
    int64 getInt64(const CString& id) const;
    // The text of a string value; empty for every other value.
    String getString(const CString& id) const;
    // The text form of any value. Loaders read user text with this, not getString: the XML
    // archive gives back a text that is exactly a number's text ("42") as that number.
    String getText(const CString& id) const;
    // A string value converted to 8-bit text in the encoding; empty for other values.
    MutableCString getCString(const CString& id, uint32 encoding) const;
    // The interface of an object value, no reference added (the list keeps it); else null.
    IUnknown* getObject(const CString& id) const;

protected:
    ~AttributeReader() = default;
};

// Every setter stores with no flags and answers the list's answer.
class AttributeWriter
{
public:
    virtual IAttributes& getAttributes() = 0;

    bool setInt(const CString& id, int32 value);
    bool setInt64(const CString& id, int64 value);
    bool setDouble(const CString& id, double value);
    // Stores a string value converted from 8-bit text in the encoding.
    bool setCString(const CString& id, const char* text, uint32 encoding);

protected:
    ~AttributeWriter() = default;
};

// Reads and writes a list that the caller keeps alive for the accessor's lifetime.
class AttributeAccessor : public AttributeReader, public AttributeWriter
{
public:
    explicit AttributeAccessor(IAttributes& attributes) : attributes(attributes) {}

    const IAttributes& getAttributes() const override { return attributes; }
    IAttributes& getAttributes() override { return attributes; }

private:
    IAttributes& attributes;
};

} // namespace Zyk
