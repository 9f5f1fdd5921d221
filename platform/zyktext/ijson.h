// The text library's JSON reader and writer interfaces, on RapidJSON's SAX reader and writer.
// Numbers are read and written without regard to the C locale. Integers are signed 64-bit;
// a JSON number with a fraction or an exponent, or an integer beyond the signed 64-bit range,
// is a float. true and false are the integers 1 and 0, null is the empty value.
#pragma once

#include "platform/zyktext/istring.h"

namespace Zyk
{

struct VariantData;

// Containers nest at most this deep, in the reader and the writer.
constexpr int32 kJsonMaxDepth = 256;

// Options of JsonStringify.
enum JsonOptions : int32
{
    // No white space between tokens: the smallest text, for message bodies that a peer waits
    // for. Text without kJsonPretty is compact too; this bit also overrides kJsonPretty.
    kJsonCompact = 1 << 0,
    kJsonPretty = 1 << 1, // line breaks and indentation
};

// Given to JsonParse. Names are member names, empty for the root and for array elements.
// Every event answers true to go on; false stops the parse.
struct IJsonHandler : IUnknown
{
    virtual bool beginObject(const IString& name) = 0;
    virtual bool endObject() = 0;
    virtual bool beginArray(const IString& name) = 0;
    virtual bool endArray() = 0;
    // A string value borrows its text object for the call only (it is not held).
    virtual bool value(const IString& name, const VariantData& value) = 0;

    // {742FEA4B-A666-47CF-A693-1CAA595A8DBC}
    ZYK_DECLARE_IID(0x742FEA4B, 0xA666, 0x47CF, 0xA6, 0x93, 0x1C, 0xAA, 0x59, 0x5A, 0x8D, 0xBC)
};

// Implemented beside IJsonHandler by readers that take member names as UTF-8 bytes: JsonParse
// then reports the named events here instead of IJsonHandler's beginObject, beginArray and
// value, and no name goes through a text object. The ends still go to IJsonHandler. name is
// terminated, length bytes long (empty for the root and array elements), and borrowed for the
// call.
struct IJsonUtf8Handler : IUnknown
{
    virtual bool beginObjectUtf8(const char* name, int32 length) = 0;
    virtual bool beginArrayUtf8(const char* name, int32 length) = 0;
    // A string value comes held (kShared): its reference is handed over, and the handler keeps
    // it or releases it, whatever it answers. A reader keeps most texts, and a text made for
    // this value alone then changes no count on its way into the reader's list.
    virtual bool valueUtf8(const char* name, int32 length, const VariantData& value) = 0;

    // {54D5FA0E-AE14-4B11-9254-3C939F36D81F}
    ZYK_DECLARE_IID(0x54D5FA0E, 0xAE14, 0x4B11, 0x92, 0x54, 0x3C, 0x93, 0x9F, 0x36, 0xD8, 0x1F)
};

// Made by JsonStringify. Names are used inside objects and ignored at the root and inside
// arrays. The document is flushed to the stream when its root value is complete. Each call
// answers true on success; a call that would make the text malformed (an end that does not
// match, a second root, nesting beyond the limit), a value that JSON cannot hold (an object
// value, a NaN or infinite float) and a failed stream write answer false, and every later call
// fails too.
struct IJsonWriter : IUnknown
{
    virtual bool beginObject(const IString& name) = 0;
    virtual bool endObject(const IString& name) = 0;
    virtual bool beginArray(const IString& name) = 0;
    virtual bool endArray(const IString& name) = 0;
    virtual bool value(const IString& name, const VariantData& value) = 0;
    // As beginObject, beginArray and value with the name already in UTF-8 (length bytes,
    // borrowed for the call): the same text without a UTF-16 copy of the name.
    virtual bool beginObjectUtf8(const char* name, int32 length) = 0;
    virtual bool beginArrayUtf8(const char* name, int32 length) = 0;
    virtual bool valueUtf8(const char* name, int32 length, const VariantData& value) = 0;

    // {E1BD2F89-D74F-4E88-8428-0B6333DC555D}
    ZYK_DECLARE_IID(0xE1BD2F89, 0xD74F, 0x4E88, 0x84, 0x28, 0x0B, 0x63, 0x33, 0xDC, 0x55, 0x5D)
};

} // namespace Zyk
