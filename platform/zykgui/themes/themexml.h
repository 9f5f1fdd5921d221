// A small element tree of one theme file (theme.xml, a form file, a strings file), read
// through the text library's XML parser. Theme files are small; a tree lets the theme reader
// resolve references between sections in any order. Internal to the library.
#pragma once

#include "platform/base/types.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zyk
{

struct XmlNode
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // UTF-8, in document order
    std::vector<std::unique_ptr<XmlNode>> children;
    std::string text; // character data directly inside

    // The value, or null when the attribute is absent.
    const std::string* find(std::string_view key) const;
    std::string get(std::string_view key, std::string_view fallback = {}) const;
};

// Parses a whole document. On failure error says "<fileName>:<line>: <reason>" and root is
// null.
std::unique_ptr<XmlNode> parseXmlDocument(const void* data, int64 size, const std::string& fileName,
                                          std::string& error);

} // namespace Zyk
