/*
 * Turns the menu bar's XML into a tree of entries. read gives the parser a MenuBarReader, which
 * hears of each element's start and end and uses its depth and its stack of open menus to place
 * the entry. A fault makes the handler return a failure, and read reports it with the line if that
 * is known. The tree moves into menus only after the whole parse succeeded, so a failed read
 * leaves the earlier menus untouched.
 */
#include "platform/zykgui/gtk/menubardocument.h"

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/ixml.h"
#include "platform/zyktext/zyktext.h"

#include <cstring>

namespace Zyk
{

namespace
{

// Builds the entries element by element; the first fault stops the parse with its text.
class MenuBarReader final : public Uncounted<IXmlContentHandler, IXmlUtf8ContentHandler>
{
public:
    std::vector<MenuBarEntry> menus;
    std::string fault;

    // IXmlUtf8ContentHandler
    tresult startElementUtf8(const char* name, const XmlAttributeText* attributes, int32 count) override
    {
        // Counted for ignored elements too, because endElementUtf8 takes one off for every
        // element.
        ++depth;
        if (ignoredDepth)
            return kResultOk;
        if (depth == 1)
            return std::strcmp(name, "MenuBar") == 0 ? kResultOk : stop("the root is not \"MenuBar\"");
        MenuBarEntry entry;
        if (std::strcmp(name, "Menu") == 0)
            entry.kind = MenuBarEntry::kMenu;
        else if (std::strcmp(name, "Item") == 0)
            entry.kind = MenuBarEntry::kItem;
        else if (std::strcmp(name, "Separator") == 0)
            entry.kind = MenuBarEntry::kSeparator;
        else
        {
            // Left for later readers of the format, with everything inside.
            ignoredDepth = depth;
            return kResultOk;
        }
        if (entry.kind != MenuBarEntry::kMenu && open.empty())
            return stop("an item or separator outside a menu");
        // The root is not a menu: a menu at depth d is the (d-1)th one down.
        if (entry.kind == MenuBarEntry::kMenu && depth - 1 > MenuBarDocument::kMaxDepth)
            return stop("menus nested too deep");
        // Menus, items and separators share this count, ignored elements do not: entry 4096 is
        // accepted and 4097 refused.
        if (++entries > MenuBarDocument::kMaxEntries)
            return stop("too many entries");
        for (int32 i = 0; i < count; ++i)
        {
            // Built from the given length rather than up to a terminator. The limit is in bytes
            // and holds for unknown attributes too: 256 pass, 257 do not.
            std::string value(attributes[i].value, size_t(attributes[i].valueLength));
            if (int32(value.size()) > MenuBarDocument::kMaxTextBytes)
                return stop("a text too long");
            if (std::string* field = fieldOf(entry, attributes[i].name))
                *field = std::move(value);
        }
        // Checked once all attributes are in, since they may come in any order. A missing
        // attribute and an empty one count the same.
        if (entry.kind == MenuBarEntry::kMenu && entry.name.empty())
            return stop("a menu without its name");
        if (entry.kind == MenuBarEntry::kItem && (entry.category.empty() || entry.command.empty()))
            return stop("an item without its command");
        std::vector<MenuBarEntry>& into = open.empty() ? menus : open.back()->children;
        into.push_back(std::move(entry));
        // entry was moved from, so the stored copy is asked, and it is the stored copy's address
        // that later children need.
        if (into.back().kind == MenuBarEntry::kMenu)
            open.push_back(&into.back());
        return kResultOk;
    }

    tresult endElementUtf8(const char* name) override
    {
        // Compared before depth goes down. With an unknown element at depth 3 and a child at 4,
        // the child's end leaves ignoredDepth at 3 and the element's own end clears it. Outside
        // ignored parts it is 0, which no open element's depth equals.
        if (ignoredDepth == depth)
            ignoredDepth = 0;
        else if (!ignoredDepth && std::strcmp(name, "Menu") == 0 && !open.empty())
            open.pop_back();
        --depth;
        return kResultOk;
    }

    // The format keeps everything in attributes.
    bool wantsCharacters() override { return false; }

    // IXmlContentHandler: the element events come in UTF-8 above.
    tresult startElement(const IString&, const IStringDictionary&) override { return kResultOk; }
    tresult endElement(const IString&) override { return kResultOk; }
    tresult characters(const uchar16*, int32) override { return kResultOk; }
    tresult condition(const IString&, const IString&) override { return kResultOk; }

private:
    // The same attribute can mean different fields: "name" is a menu's name but an item's command.
    // Null means the attribute is not used for this kind and is skipped without a fault.
    static std::string* fieldOf(MenuBarEntry& entry, const char* attribute)
    {
        if (std::strcmp(attribute, "title") == 0)
            return &entry.title;
        if (entry.kind == MenuBarEntry::kMenu && std::strcmp(attribute, "name") == 0)
            return &entry.name;
        if (entry.kind == MenuBarEntry::kItem && std::strcmp(attribute, "category") == 0)
            return &entry.category;
        if (entry.kind == MenuBarEntry::kItem && std::strcmp(attribute, "name") == 0)
            return &entry.command;
        return nullptr;
    }

    tresult stop(const char* why)
    {
        fault = why;
        return kResultFailed;
    }

    // Open elements, the root included: a menu right under the root is at depth 2, so with
    // kMaxDepth at 8 a menu at depth 9 is the deepest taken.
    int32 depth = 0;
    // The depth of the unknown element being skipped, or 0 when none is.
    int32 ignoredDepth = 0;
    int32 entries = 0;
    // The menus being filled; pointers into the vectors stay valid because a menu's entries
    // are appended only while it is the innermost open one.
    std::vector<MenuBarEntry*> open;
};

} // namespace

bool MenuBarDocument::read(IStream* stream, std::string& error)
{
    if (!stream)
    {
        error = "no document";
        return false;
    }
    // Declared before the parser, so it is destroyed after the parser that was given its address.
    MenuBarReader reader;
    auto parser = SharedPtr<IXmlParser>::adopt(CreateXmlParser(0));
    if (!parser)
    {
        error = "no XML parser";
        return false;
    }
    parser->setHandler(&reader);
    if (parser->parse(stream) != kResultOk)
    {
        // The reader's own fault comes first, as it names the broken rule; the parser's text
        // serves for errors in the XML itself.
        error = !reader.fault.empty() ? reader.fault
                                      : (parser->getErrorText() ? parser->getErrorText() : "unreadable");
        if (parser->getErrorLine() > 0)
            error += " (line " + std::to_string(parser->getErrorLine()) + ")";
        return false;
    }
    menus = std::move(reader.menus);
    return true;
}

} // namespace Zyk
