// The text library's implementation of IString and INumberFormat over a std::u16string.
// Internal: other modules reach it only through the interfaces.
#pragma once

#include "platform/zyktext/blockcache.h"
#include "platform/zyktext/textstorage.h"

#include <string>

namespace Zyk
{

class TextObject final : public TextStorage
{
public:
    // Documents make and free them by the thousand, one for each text value.
    ZYK_CACHED_BLOCKS

    TextObject() = default;
    explicit TextObject(TextChars text);
    explicit TextObject(std::u16string_view text);
    // An object that is never freed (the empty string and the interned constants). Its count
    // starts far above 2, so every holder copies before a change.
    static TextObject* makeImmortal(std::u16string_view text);

    static const TextChars& charsOf(const IString& string);

    // IString
    int32 getLength() const override;
    bool isEmpty() const override;
    const uchar16* getText() const override;
    uchar16 getCharAt(int32 index) const override;
    tresult copyTo(uchar16* buffer, int32 size) const override;
    tresult toCString(uint32 encoding, char* buffer, int32 size) const override;
    int32 compare(const IString& other, int32 flags) const override;
    int32 find(const IString& other, int32 flags) const override;
    IString* subString(int32 index, int32 count) const override;
    IStringTokenizer* tokenize(const IString& delimiters, int32 flags) const override;
    tresult assign(const uchar16* chars, int32 count) override;
    tresult append(const IString& other) override;
    tresult appendChars(const uchar16* chars, int32 count) override;
    tresult appendCString(uint32 encoding, const char* chars, int32 count) override;
    tresult insert(int32 index, const IString& other) override;
    tresult remove(int32 index, int32 count) override;
    tresult truncate(int32 length) override;
    tresult trimWhitespace() override;
    tresult toLowercase() override;
    tresult toUppercase() override;
    tresult capitalize() override;
    tresult normalize(int32 form) override;
    tresult replace(const IString& find, const IString& with, int32 flags) override;
    IString* clone() const override;

    // INumberFormat
    tresult getFloatValue(double& value) const override;
    tresult getIntValue(int64& value) const override;
    tresult getHexValue(int64& value) const override;
    int32 scanFormat(const IString& format, VariantData* args, int32 count) const override;
    tresult appendIntValue(int64 value, int32 width) override;
    tresult appendHexValue(int64 value, int32 width) override;
    tresult appendFloatValue(double value, int32 decimals) override;
    tresult appendFormat(const IString& format, const VariantData* args, int32 count) override;

    // The text form of a value, as appendFormat writes it.
    static void appendVariantText(TextChars& out, const VariantData& value);

private:
    static constexpr int32 kImmortalCount = 0x10000000;
};

} // namespace Zyk
