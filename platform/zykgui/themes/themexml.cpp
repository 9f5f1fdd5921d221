#include "platform/zykgui/themes/themexml.h"

#include "platform/base/istream.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/istringdictionary.h"
#include "platform/zyktext/ixml.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/zyktext.h"

#include <algorithm>
#include <cstring>

namespace Zyk
{

namespace
{

// A read-only stream over the bytes of one file.
class ByteStream final : public RefCounted<IStream>
{
public:
    ByteStream(const void* data, int64 size) : data(static_cast<const uint8*>(data)), size(size) {}
    int32 read(void* buffer, int32 count) override
    {
        const int64 n = std::clamp<int64>(size - position, 0, count);
        if (n > 0)
            std::memcpy(buffer, data + position, size_t(n));
        position += n;
        return int32(n);
    }
    int32 write(const void*, int32) override { return -1; }
    int64 tell() override { return position; }
    bool isSeekable() override { return true; }
    int64 seek(int64 offset, int32 mode) override
    {
        const int64 base = mode == kSeekCur ? position : mode == kSeekEnd ? size : 0;
        position = std::clamp<int64>(base + offset, 0, size);
        return position;
    }

private:
    const uint8* data;
    int64 size;
    int64 position = 0;
};

// Takes the elements in UTF-8 as the document holds them: the nodes keep UTF-8, and making a
// theme's thousands of attributes into UTF-16 texts and back took some 4 % of a headless
// start's instructions. Text between the tags is rare in a theme and comes as UTF-16.
class TreeBuilder final : public Uncounted<IXmlContentHandler, IXmlUtf8ContentHandler>
{
public:
    std::unique_ptr<XmlNode> root;

    tresult startElementUtf8(const char* name, const XmlAttributeText* attributes, int32 count) override
    {
        auto node = std::make_unique<XmlNode>();
        node->name = name;
        node->attributes.reserve(size_t(std::max(0, count)));
        for (int32 i = 0; i < count; ++i)
            node->attributes.emplace_back(
                attributes[i].name, std::string(attributes[i].value, size_t(attributes[i].valueLength)));
        XmlNode* raw = node.get();
        if (open.empty())
            root = std::move(node);
        else
            open.back()->children.push_back(std::move(node));
        open.push_back(raw);
        return kResultOk;
    }
    tresult endElementUtf8(const char*) override
    {
        if (!open.empty())
            open.pop_back();
        return kResultOk;
    }
    // An element's text is kept (a theme's strings and styles may stand between tags).
    bool wantsCharacters() override { return true; }
    // The parser gives the elements to the two above once it has the UTF-8 interface.
    tresult startElement(const IString&, const IStringDictionary&) override { return kResultOk; }
    tresult endElement(const IString&) override { return kResultOk; }
    tresult characters(const uchar16* text, int32 count) override
    {
        if (open.empty() || count <= 0)
            return kResultOk;
        SharedPtr<IString> run = SharedPtr<IString>::adopt(CreateString(text, count));
        if (run)
            open.back()->text += String(run->getText()).toUtf8();
        return kResultOk;
    }
    tresult condition(const IString&, const IString&) override { return kResultOk; }

private:
    std::vector<XmlNode*> open;
};

} // namespace

const std::string* XmlNode::find(std::string_view key) const
{
    for (const auto& [k, v] : attributes)
        if (k == key)
            return &v;
    return nullptr;
}

std::string XmlNode::get(std::string_view key, std::string_view fallback) const
{
    const std::string* found = find(key);
    return found ? *found : std::string(fallback);
}

std::unique_ptr<XmlNode> parseXmlDocument(const void* data, int64 size, const std::string& fileName,
                                          std::string& error)
{
    TreeBuilder builder;
    SharedPtr<IXmlParser> parser = SharedPtr<IXmlParser>::adopt(CreateXmlParser(0));
    SharedPtr<ByteStream> stream = SharedPtr<ByteStream>::adopt(new ByteStream(data, size));
    parser->setHandler(&builder);
    const tresult result = parser->parse(stream.get());
    parser->setHandler(nullptr);
    if (result != kResultOk || !builder.root)
    {
        error = fileName + ":" + std::to_string(parser->getErrorLine()) + ": " +
                (result != kResultOk ? parser->getErrorText() : "no element");
        return nullptr;
    }
    error.clear();
    return std::move(builder.root);
}

} // namespace Zyk
