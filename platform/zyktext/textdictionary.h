// The text library's dictionaries behind IStringDictionary and ICStringDictionary: entries in
// a vector (the order of first insertion) with a hash index from key to position, so filling
// a large dictionary stays linear. Internal.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/istringdictionary.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Zyk
{

class TextDictionary final : public RefCounted<IStringDictionary>
{
public:
    int32 countEntries() const override;
    IString* getKeyAt(int32 index) const override;
    IString* getValueAt(int32 index) const override;
    IString* lookupValue(const IString& key) const override;
    tresult setEntry(const IString& key, const IString& value) override;
    void removeAll() override;
    tresult copyFrom(const IStringDictionary& other) override;

    // The parser's path and the interface's: each text copied once, into its object.
    void setEntry(std::u16string_view key, std::u16string_view value);

private:
    struct Entry
    {
        SharedPtr<IString> key;
        SharedPtr<IString> value;
    };

    // Found by a text object's characters, which are no std::u16string, without a copy.
    struct KeyHash
    {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view key) const { return std::hash<std::u16string_view>{}(key); }
    };

    std::vector<Entry> entries;
    std::unordered_map<std::u16string, int32, KeyHash, std::equal_to<>> positions;
};

class CTextDictionary final : public RefCounted<ICStringDictionary>
{
public:
    int32 countEntries() const override;
    const char* getKeyAt(int32 index) const override;
    const char* getValueAt(int32 index) const override;
    const char* lookupValue(const char* key) const override;
    tresult setEntry(const char* key, const char* value) override;
    void removeAll() override;
    tresult copyFrom(const ICStringDictionary& other) override;

private:
    struct Entry
    {
        std::string key;
        std::string value;
    };

    std::vector<Entry> entries;
    std::unordered_map<std::string, int32> positions;
};

} // namespace Zyk
