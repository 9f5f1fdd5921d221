/*
 * Keeps the registered command handlers, the command definitions and the key bindings, and answers
 * lookups among them. A command goes to the handlers in list order until one takes it. Key
 * bindings come from an XML file: CommandFileReader collects the commands while the parser runs,
 * readCommands hands them on only after a complete parse, and loadCommands merges them into
 * bindings. Key lookups parse both the asked and the bound combination into a KeyCombination, so
 * that spelling and modifier order do not matter. Definitions and bindings are separate lists,
 * matched by category and name.
 */
#include "platform/zykgui/commands/commandtable.h"

#include "platform/base/sharedptr.h"
#include "platform/base/zykassert.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istringdictionary.h"
#include "platform/zyktext/ixml.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/zyktext.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace Zyk
{

CommandTable& CommandTable::instance()
{
    static CommandTable* table = new CommandTable;
    return *table;
}

tresult CommandTable::addHandler(ICommandHandler* handler)
{
    // Handlers are the GUI's objects: registered, removed and asked on the main thread only.
    ZYK_ASSERT(GetMainLoop().isMainThread());
    if (!handler)
        return kResultFailed;
    // The reference is taken only when the handler was really added, so that a repeated add stays
    // balanced by the single release in removeHandler.
    if (handlers.addFirst(handler))
        handler->retain();
    return kResultOk;
}

tresult CommandTable::removeHandler(ICommandHandler* handler)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    if (!handlers.remove(handler))
        return kResultFalse;
    handler->release();
    return kResultOk;
}

// The mode is not read here: whether a command is only checked rests on the flags in the record,
// which the handlers get unchanged.
bool CommandTable::interpretCommand(const CommandMsg& message, int32)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    // A handler may remove handlers, itself included, while it runs: the one being asked is
    // kept alive for its call.
    return handlers.forEachUntil(
        [&message](ICommandHandler* handler)
        {
            SharedPtr<ICommandHandler> asked(handler);
            // A handler that accepts the category but returns false from interpretCommand does not
            // end the search; the next one is asked.
            return asked->checkCommandCategory(message) && asked->interpretCommand(message);
        });
}

tresult CommandTable::registerCommand(const char* category, const char* name, const uchar16* title,
                                      int32 flags)
{
    // The category may be empty, but the name may not.
    if (!category || !name || !*name)
        return kResultFailed;
    for (const Definition& definition : definitions)
        if (definition.category == category && definition.name == name)
            return kResultFalse;
    definitions.push_back({category, name, title ? std::u16string(title) : std::u16string(), flags});
    return kResultOk;
}

namespace
{

// Reads a command file into a list of its own; the table takes the list only when the whole
// file was read without a fault.
class CommandFileReader final : public Uncounted<IXmlContentHandler>
{
public:
    struct Command
    {
        std::string category;
        std::string name;
        std::vector<std::string> keys;
    };
    std::vector<Command> commands;

    // Depth is raised before the tests, so the root is seen at 1, commands at 2 and keys at 3. A
    // kResultFailed from here is how a breach of the format makes the whole load fail.
    tresult startElement(const IString& elementName, const IStringDictionary& attributes) override
    {
        const std::string element = String(elementName.getText()).toUtf8();
        ++depth;
        if (depth == 1)
            return element == "Commands" ? kResultOk : kResultFailed;
        if (depth == 2 && element == "Command")
        {
            // Tested before the push, so the 4096th command is taken and one more fails the file.
            if (int32(commands.size()) >= ICommandTable::kMaxCommandsPerFile)
                return kResultFailed;
            Command command{attribute(attributes, "category"), attribute(attributes, "name"), {}};
            if (!isValidText(command.category) || !isValidText(command.name))
                return kResultFailed;
            commands.push_back(std::move(command));
            inCommand = true;
            return kResultOk;
        }
        // inCommand keeps out a Key below some other second-level element. It is set only after a
        // push, so commands.back() exists here.
        if (depth == 3 && inCommand && element == "Key")
        {
            std::string key = attribute(attributes, "name");
            Command& command = commands.back();
            if (!isValidText(key) || int32(command.keys.size()) >= ICommandTable::kMaxKeysPerCommand)
                return kResultFailed;
            command.keys.push_back(std::move(key));
        }
        // Other elements are left for later readers of the format.
        return kResultOk;
    }
    tresult endElement(const IString&) override
    {
        // The depth still counts the closing element, so this ends a command at its own end tag
        // and not at the end of a Key inside it.
        if (depth == 2)
            inCommand = false;
        --depth;
        return kResultOk;
    }
    tresult characters(const uchar16*, int32) override { return kResultOk; }
    tresult condition(const IString&, const IString&) override { return kResultOk; }

private:
    static std::string attribute(const IStringDictionary& attributes, const char* key)
    {
        String keyText(key);
        const IString* value = attributes.lookupValue(*keyText.getTextObject());
        // A missing attribute reads as empty text, which isValidText then refuses.
        return value ? String(value->getText()).toUtf8() : std::string();
    }
    static bool isValidText(const std::string& text)
    {
        // The bound counts UTF-8 bytes, not characters: 256 pass, 257 do not.
        return !text.empty() && int32(text.size()) <= ICommandTable::kMaxCommandTextBytes;
    }

    int32 depth = 0;
    bool inCommand = false;
};

} // namespace

tresult CommandTable::readCommands(IStream* stream, std::vector<KeyBinding>& out, std::string& error)
{
    error.clear();
    if (!stream)
    {
        error = "no file";
        return kResultFailed;
    }
    // Declared before the parser and so destroyed after it, which keeps the handler alive for as
    // long as the parser may point to it.
    CommandFileReader reader;
    auto parser = SharedPtr<IXmlParser>::adopt(CreateXmlParser(0));
    if (!parser)
    {
        error = "no XML parser";
        return kResultFailed;
    }
    parser->setHandler(&reader);
    if (parser->parse(stream) != kResultOk)
    {
        error = std::string(parser->getErrorText() ? parser->getErrorText() : "a command without its names") +
                " (line " + std::to_string(parser->getErrorLine()) + ")";
        return kResultFailed;
    }
    // The caller's list is first touched here, after the parse succeeded; this is what leaves out
    // unchanged on each failure above.
    out.clear();
    for (CommandFileReader::Command& command : reader.commands)
        out.push_back({std::move(command.category), std::move(command.name), std::move(command.keys)});
    return kResultOk;
}

tresult CommandTable::loadCommands(IStream* stream, int32 flags)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    std::vector<KeyBinding> read;
    std::string error;
    if (readCommands(stream, read, error) != kResultOk)
    {
        DebugPrintCString(("### Warning: command file not loaded: " + error + "\n").c_str());
        return kResultFailed;
    }
    for (KeyBinding& command : read)
    {
        auto found =
            std::find_if(bindings.begin(), bindings.end(),
                         [&](const KeyBinding& binding)
                         { return binding.category == command.category && binding.name == command.name; });
        if (found == bindings.end())
        {
            // A command new to the table is taken as read, even without keys, and goes to the end,
            // so file order becomes lookup order.
            bindings.push_back(std::move(command));
            continue;
        }
        // A file that names a command twice comes through here for the second element too, so with
        // kReplaceKeys only the later element's keys remain.
        if (flags & kReplaceKeys)
            found->keys.clear();
        // Keys are compared as written: "Ctrl+T" and "Command+T" are both kept, though
        // findCommandForKey treats them as the same. Keys beyond the limit are dropped without
        // failing the load: with 15 held and three new ones, only the first is added.
        for (std::string& key : command.keys)
            if (std::find(found->keys.begin(), found->keys.end(), key) == found->keys.end() &&
                int32(found->keys.size()) < kMaxKeysPerCommand)
                found->keys.push_back(std::move(key));
    }
    return kResultOk;
}

namespace
{

bool copyText(const std::string& text, char* buffer, int32 size)
{
    // The size must leave room for the terminator: "Quit" needs 5 bytes. When the text does not
    // fit, the buffer is left untouched.
    if (!buffer || size <= 0 || text.size() >= size_t(size))
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

std::string lowered(std::string_view text)
{
    std::string result(text);
    // Works byte by byte; the cast is needed because tolower is undefined for negative char values
    // other than EOF.
    for (char& c : result)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// A key combination as written in a command file ("Command+Shift+T"): the modifier words as a
// set of bits and the key in lower case. The key itself may be "+" ("Command++").
struct KeyCombination
{
    int32 modifiers = 0;
    std::string key;

    bool operator==(const KeyCombination&) const = default;

    static KeyCombination parse(std::string_view text)
    {
        // Words that share a bit are interchangeable: "Ctrl+Alt+K" gives 1 | 4 = 5 and key "k",
        // the same as "Option+Command+K".
        static constexpr struct
        {
            const char* word;
            int32 bit;
        } kModifierWords[] = {{"command", 1}, {"ctrl", 1},   {"control", 1},
                              {"shift", 2},   {"option", 4}, {"alt", 4}};
        KeyCombination combination;
        // Stopping at one character and searching from position 1 let "+" be the key. In
        // "Command++" the plus at 7 ends the word "command", the remaining "+" ends the loop and
        // becomes the key.
        while (text.size() > 1)
        {
            const size_t plus = text.find('+', 1);
            if (plus == std::string_view::npos)
                break;
            const std::string word = lowered(text.substr(0, plus));
            auto found = std::find_if(std::begin(kModifierWords), std::end(kModifierWords),
                                      [&](const auto& modifier) { return word == modifier.word; });
            if (found == std::end(kModifierWords))
                return {}; // an unknown modifier matches nothing
            combination.modifiers |= found->bit;
            text.remove_prefix(plus + 1);
        }
        combination.key = lowered(text);
        return combination;
    }
};

} // namespace

tresult CommandTable::copyNames(const KeyBinding& binding, char* category, int32 categorySize, char* name,
                                int32 nameSize)
{
    // The category is copied first, so its buffer may already be filled when the name does not fit
    // and the answer is kResultFailed.
    return copyText(binding.category, category, categorySize) && copyText(binding.name, name, nameSize)
               ? kResultOk
               : kResultFailed;
}

// Matches the exact text, letter case included. The pointer leads into bindings and holds only
// until loadCommands or setBindings changes the list.
const CommandTable::KeyBinding* CommandTable::findBinding(const char* category, const char* name) const
{
    if (!category || !name)
        return nullptr;
    for (const KeyBinding& binding : bindings)
        if (binding.category == category && binding.name == name)
            return &binding;
    return nullptr;
}

int32 CommandTable::countKeys(const char* category, const char* name)
{
    const KeyBinding* binding = findBinding(category, name);
    // 0 stands both for a command without a binding and for one whose key list is empty.
    return binding ? int32(binding->keys.size()) : 0;
}

tresult CommandTable::getKey(const char* category, const char* name, int32 index, char* buffer, int32 size)
{
    const KeyBinding* binding = findBinding(category, name);
    // Negative indexes are ruled out before the cast, which would turn them into huge values.
    if (!binding || index < 0 || size_t(index) >= binding->keys.size())
        return kResultFalse;
    return copyText(binding->keys[size_t(index)], buffer, size) ? kResultOk : kResultFailed;
}

tresult CommandTable::findCommandForKey(const char* key, char* category, int32 categorySize, char* name,
                                        int32 nameSize)
{
    if (!key)
        return kResultFalse;
    const KeyCombination wanted = KeyCombination::parse(key);
    // An unknown modifier, an empty text and a combination ending after its modifier ("Command+")
    // all leave the key empty. Stopping here also keeps such a request from matching a bound key
    // that parses to the same empty result.
    if (wanted.key.empty())
        return kResultFalse;
    // Bound keys are stored as written and parsed anew for each lookup. The search runs in binding
    // order, so when two commands share a combination the earlier one is returned.
    for (const KeyBinding& binding : bindings)
        for (const std::string& bound : binding.keys)
            if (KeyCombination::parse(bound) == wanted)
                return copyNames(binding, category, categorySize, name, nameSize);
    return kResultFalse;
}

tresult CommandTable::getBoundCommand(int32 index, char* category, int32 categorySize, char* name,
                                      int32 nameSize)
{
    // The index is a position in bindings, so it may name another command once setBindings has
    // replaced the list.
    if (index < 0 || size_t(index) >= bindings.size())
        return kResultFalse;
    return copyNames(bindings[size_t(index)], category, categorySize, name, nameSize);
}

} // namespace Zyk
