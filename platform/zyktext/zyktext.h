// The text library's entry points. Process-wide: one allocator, one table of constants.
#pragma once

#include "platform/base/export.h"
#include "platform/base/types.h"

#include <cstddef>

namespace Zyk
{

struct IString;
struct IMutableCString;
struct VariantData;
struct IStream;
struct IStringDictionary;
struct ICStringDictionary;
struct IXmlParser;
struct IXmlWriter;
struct IJsonHandler;
struct IJsonWriter;
class RecentTexts;

// libc's allocator, shared by every module, so a block may be freed in another module.
// core_free ignores null.
ZYKTEXT_API void* core_malloc(std::size_t size);
ZYKTEXT_API void* core_realloc(void* block, std::size_t size);
ZYKTEXT_API void core_free(void* block);

// The shared empty text object; never freed. The caller gets no reference (holders retain).
ZYKTEXT_API IString* GetEmptyString();
// The interned text object of an ASCII (UTF-8) literal: the same object for the same text in
// every module; never freed; no reference for the caller. Null gives the empty string.
ZYKTEXT_API IString* GetConstantString(const char* literal);
// The interned copy of an 8-bit literal, kept for the life of the process.
ZYKTEXT_API const char* GetConstantCString(const char* literal);
// A new text object (count 1) holding text (null gives an empty one).
ZYKTEXT_API IString* CreateString(const uchar16* text, int32 count);
// A new C-string buffer (count 1) holding a copy of text (null gives an empty one).
ZYKTEXT_API IMutableCString* CreateMutableCString(const char* text);

ZYKTEXT_API uint32 HashCString(const char* text);
// The same hash over size bytes (HashCString(text) is HashBytes(text, strlen(text))); for texts
// whose length is known, such as a String's UTF-16 units. Process-local, like HashCString.
ZYKTEXT_API uint32 HashBytes(const void* data, std::size_t size);

// Stores an integer for a decimal integer, a float for a decimal number with a fraction or an
// exponent, and otherwise the text object itself as a string value that is not held (the
// caller shares it). The previous content of value is released first.
ZYKTEXT_API tresult ParseVariantString(VariantData& value, IString* text);
// The same for length bytes of UTF-8 text; a text becomes a held string value of its own.
ZYKTEXT_API tresult ParseVariantUtf8(VariantData& value, const char* text, int32 length);
// The same, with a text shared with the equal ones met before through texts (the value holds
// its own reference on it).
ZYKTEXT_API tresult ParseVariantUtf8(VariantData& value, const char* text, int32 length, RecentTexts& texts);
// Releases a held string or object of a value and empties it.
ZYKTEXT_API void ClearVariantData(VariantData& value);

// New, empty dictionaries (count 1), see istringdictionary.h.
ZYKTEXT_API IStringDictionary* CreateStringDictionary();
ZYKTEXT_API ICStringDictionary* CreateCStringDictionary();

// A new XML parser (count 1), see ixml.h. No options are defined; pass 0.
ZYKTEXT_API IXmlParser* CreateXmlParser(int32 options);
// A new XML writer (count 1), see ixml.h.
ZYKTEXT_API IXmlWriter* CreateXmlWriter();

// A new JSON writer (count 1) onto stream, which it retains; options are JsonOptions bits.
// Null without a stream. See ijson.h.
ZYKTEXT_API IJsonWriter* JsonStringify(IStream* stream, int32 options);
// Reads one JSON document from the stream to its end and hands its events to the handler.
// kResultOk when the whole text was read; kResultAborted when the handler stopped it;
// kResultFailed for malformed text (invalid UTF-8 included), nesting beyond kJsonMaxDepth,
// trailing text after the root value, a stream that cannot be read, or no handler.
ZYKTEXT_API tresult JsonParse(IStream* stream, IJsonHandler* handler);
// The same for text in memory that the parse may overwrite (strings are unescaped where they
// stand): length bytes, and text[length] must be 0 (kResultFailed otherwise). Spares the copy
// that JsonParse reads the stream into.
ZYKTEXT_API tresult JsonParseInPlace(char* text, std::size_t length, IJsonHandler* handler);

// A new text streamer (count 1) over the stream, which it retains: mode ITextStreamer::kRead
// or kWrite (see itextstreamer.h). Null without a stream or for an unknown encoding.
struct ITextStreamer;
ZYKTEXT_API ITextStreamer* CreateTextStreamer(IStream* stream, uint32 encoding, int32 mode);

} // namespace Zyk
