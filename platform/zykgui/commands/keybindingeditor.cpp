/*
 * Edits the program's key bindings on a working copy and hands them back to the shared command
 * table on request. prepare takes the copy and keeps a second one as the baseline for isModified;
 * setKeys and loadMapping change the working copy and signal observers, and applyChanges passes it
 * to the table and makes it the new baseline. saveMapping writes the working copy to an XML file,
 * whether or not it was applied. The model holds no commands until prepare has run, so that call
 * comes before lookups and edits; runModal makes it itself.
 */
#include "platform/zykgui/commands/keybindingeditor.h"

#include "platform/base/sharedptr.h"
#include "platform/zykgui/dialogs/headlessdialogs.h"
#include "platform/zykgui/views/changedmessage.h"
#include "platform/zykgui/windows/guiclassfactory.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/safefilewriter.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/istring.h"
#include "platform/zyktext/ixml.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"
#include "platform/zyktext/zyktext.h"

#include <algorithm>
#include <cstring>

namespace Zyk
{

namespace
{

// The tests run in this order because strlen needs a non-null pointer. The limit counts bytes
// without the terminator, and a key of exactly that length still passes.
bool isValidKey(const char* key)
{
    return key && *key && std::strlen(key) <= size_t(ICommandTable::kMaxCommandTextBytes);
}

// The words of a key combination that read differently on this system.
struct KeyWord
{
    const char* stored;
    const char* shown;
};
constexpr KeyWord kKeyWords[] = {{"Command", "Ctrl"}, {"Option", "Alt"}};

// Whole words between "+" are replaced; "Command++" keeps its plus key.
std::string displayText(std::string key)
{
    for (const KeyWord& entry : kKeyWords)
    {
        const std::string word = entry.stored;
        size_t at = 0;
        // "Command+Option+S" becomes "Ctrl+Option+S" in the first pass over the table and
        // "Ctrl+Alt+S" in the second.
        while ((at = key.find(word, at)) != std::string::npos)
        {
            const size_t end = at + word.size();
            // A match inside a longer word, as in "CommandX", is left alone. The search then goes
            // on behind it, since starting again at the same place would find it forever.
            if ((at == 0 || key[at - 1] == '+') && (end == key.size() || key[end] == '+'))
            {
                key.replace(at, word.size(), entry.shown);
                at += std::strlen(entry.shown);
            }
            else
                at = end;
        }
    }
    return key;
}

tresult writeElement(IXmlWriter& writer, const char* name, const XmlAttributeText* attributes, int32 count,
                     bool empty)
{
    return writer.startElementUtf8(name, attributes, count, empty);
}

// The result points into value's own buffer, so the string has to stay alive and unchanged until
// the element is written. The length is in bytes.
XmlAttributeText attribute(const char* name, const std::string& value)
{
    return {name, value.c_str(), int32(value.size())};
}

} // namespace

KeyBindingEditor::KeyBindingEditor() = default;

KeyBindingEditor::~KeyBindingEditor()
{
    // deferSignal queues messages under this object's address, which must not stay with the signal
    // handler once the object is gone.
    GetSignalHandler().cancelSignals(this);
}

int32 KeyBindingEditor::runModal()
{
    // Takes a fresh copy of the table, so edits made before the run are dropped. Without
    // confirmation the table stays as it was and the result is 1.
    prepare();
    countKeyBindingEditorRun();
    if (recordHeadlessDialog(kHeadlessDialogKeyBindings, "KeyBindingEditor") !=
        IDialogRunner::kResultConfirmed)
        return 1;
    applyChanges();
    return 0;
}

// Keeps the table's definition order, which is what the indices of the model refer to. A command
// without a binding gets an empty key list, and if several bindings name the same command the last
// one counts.
std::vector<KeyBindingEditor::Command> KeyBindingEditor::copyTable(const CommandTable& table)
{
    std::vector<Command> copy;
    for (const CommandTable::Definition& definition : table.getDefinitions())
    {
        Command command{definition.category, definition.name, definition.title, {}};
        // A command registered without a title is shown by its name, converted from UTF-8.
        if (command.title.empty())
            command.title = String::fromUTF8(definition.name.c_str()).getTextObject()->getText();
        for (const CommandTable::KeyBinding& binding : table.getBindings())
            if (binding.category == definition.category && binding.name == definition.name)
                command.keys = binding.keys;
        copy.push_back(std::move(command));
    }
    return copy;
}

tresult KeyBindingEditor::prepare()
{
    commands = copyTable(CommandTable::instance());
    // Both copies start out equal, so isModified answers false straight after this.
    original = commands;
    lastError.clear();
    return kResultOk;
}

// The range check shared by the methods that take an index. The pointer leads into the working
// copy and ends when prepare or loadMapping replaces that copy.
const KeyBindingEditor::Command* KeyBindingEditor::commandAt(int32 index) const
{
    return index >= 0 && size_t(index) < commands.size() ? &commands[size_t(index)] : nullptr;
}

// The text belongs to the working copy, so callers that need it past the next prepare or
// loadMapping have to copy it. An index out of range gives null.
const char* KeyBindingEditor::getCategory(int32 index)
{
    const Command* command = commandAt(index);
    return command ? command->category.c_str() : nullptr;
}

const char* KeyBindingEditor::getName(int32 index)
{
    const Command* command = commandAt(index);
    return command ? command->name.c_str() : nullptr;
}

const uchar16* KeyBindingEditor::getTitle(int32 index)
{
    const Command* command = commandAt(index);
    return command ? command->title.c_str() : nullptr;
}

int32 KeyBindingEditor::countKeys(int32 index)
{
    const Command* command = commandAt(index);
    return command ? int32(command->keys.size()) : 0;
}

// The returned text also ends with the next setKeys on the same command, which replaces the whole
// key list.
const char* KeyBindingEditor::getKey(int32 index, int32 keyIndex)
{
    const Command* command = commandAt(index);
    if (!command || keyIndex < 0 || size_t(keyIndex) >= command->keys.size())
        return nullptr;
    return command->keys[size_t(keyIndex)].c_str();
}

// Both parts must match exactly, including case, because the same name may exist in two
// categories. The result is an index for the other methods, or -1.
int32 KeyBindingEditor::findCommand(const char* category, const char* name)
{
    if (!category || !name)
        return -1;
    for (size_t i = 0; i < commands.size(); ++i)
        if (commands[i].category == category && commands[i].name == name)
            return int32(i);
    return -1;
}

// Replaces the command's whole key list. A count of 0 removes its keys, and keys may then be null.
tresult KeyBindingEditor::setKeys(int32 index, const char* const* keys, int32 count)
{
    if (!commandAt(index) || count < 0 || count > ICommandTable::kMaxKeysPerCommand || (count > 0 && !keys))
        return kResultFailed;
    // The new list is built apart from the old one: an invalid key halfway leaves the command
    // untouched, and the caller may pass pointers it got from getKey.
    std::vector<std::string> newKeys;
    for (int32 i = 0; i < count; ++i)
    {
        if (!isValidKey(keys[i]))
            return kResultFailed;
        newKeys.emplace_back(keys[i]);
    }
    commands[size_t(index)].keys = std::move(newKeys);
    signalChanged();
    return kResultOk;
}

// Keeps the reason for getLastError and returns the failure code, so that callers can leave in one
// statement.
tresult KeyBindingEditor::fail(std::string reason)
{
    lastError = std::move(reason);
    return kResultFailed;
}

// The file is read into a separate list that replaces the working copy at the very end, so a
// failure changes nothing but lastError. The command table is not touched until applyChanges.
tresult KeyBindingEditor::loadMapping(const SystemUrl& url)
{
    auto stream = SharedPtr<IStream>::adopt(GetFileSystem().openStream(url, IFileSystem::kOpenModeRead));
    if (!stream)
        return fail(std::string("cannot open ") + url.path);
    std::vector<CommandTable::KeyBinding> read;
    std::string error;
    if (CommandTable::readCommands(stream.get(), read, error) != kResultOk)
        return fail("not a command file: " + error);
    // Every command of the file must be one the program has: a file for another program (or a
    // misspelt name) would otherwise drop keys silently.
    std::vector<Command> loaded = commands;
    // The file stands for the whole mapping and is not laid over the current one: commands it does
    // not mention end up without keys.
    for (Command& command : loaded)
        command.keys.clear();
    for (const CommandTable::KeyBinding& binding : read)
    {
        auto found =
            std::find_if(loaded.begin(), loaded.end(),
                         [&](const Command& command)
                         { return command.category == binding.category && command.name == binding.name; });
        if (found == loaded.end())
            return fail("unknown command \"" + binding.category + "/" + binding.name + "\"");
        // A file may name a command more than once. Its keys are merged in order without repeats,
        // so F5 followed by F5 and F6 gives F5, F6.
        for (const std::string& key : binding.keys)
            if (std::find(found->keys.begin(), found->keys.end(), key) == found->keys.end())
                found->keys.push_back(key);
    }
    commands = std::move(loaded);
    lastError.clear();
    signalChanged();
    return kResultOk;
}

tresult KeyBindingEditor::saveMapping(const SystemUrl& url)
{
    auto writer = SharedPtr<IXmlWriter>::adopt(CreateXmlWriter());
    // A mapping saved before keeps its content until the new one is whole.
    SafeFileWriter file(url);
    IStream* stream = file.getStream();
    if (!stream)
        return fail(std::string("cannot create ") + url.path);
    if (!writer || writer->beginDocument(stream, kEncodingUTF8) != kResultOk)
        return fail("cannot write XML");
    // From here on good carries the first failure: the && chains skip the remaining writes once
    // one has failed.
    bool good = writeElement(*writer, "Commands", nullptr, 0, false) == kResultOk;
    for (const Command& command : commands)
    {
        const XmlAttributeText names[] = {attribute("category", command.category),
                                          attribute("name", command.name)};
        // A command without keys is written as an empty element, which needs no end tag; that is
        // why the end below depends on the same test.
        good = good && writeElement(*writer, "Command", names, 2, command.keys.empty()) == kResultOk;
        for (const std::string& key : command.keys)
        {
            const XmlAttributeText keyName[] = {attribute("name", key)};
            good = good && writeElement(*writer, "Key", keyName, 1, true) == kResultOk;
        }
        if (!command.keys.empty())
            good = good && writer->endElementUtf8("Command") == kResultOk;
    }
    good = good && writer->endElementUtf8("Commands") == kResultOk && writer->endDocument() == kResultOk;
    writer = nullptr; // lets go of the stream
    // The commit is reached only when the whole document was written, and its own failure is
    // reported the same way.
    if (!good || !file.commit())
        return fail(std::string("cannot write ") + url.path);
    lastError.clear();
    return kResultOk;
}

// Compares by position, which works because edits and loading keep the order of the commands. The
// order of keys counts too: A, B differs from B, A. Setting the old keys again makes the answer
// false.
bool KeyBindingEditor::isModified()
{
    if (commands.size() != original.size())
        return true;
    for (size_t i = 0; i < commands.size(); ++i)
        if (commands[i].keys != original[i].keys)
            return true;
    return false;
}

std::vector<CommandTable::KeyBinding> KeyBindingEditor::toBindings(const CommandTable& table) const
{
    std::vector<CommandTable::KeyBinding> bindings;
    // Commands without keys go in as well, with an empty list.
    for (const Command& command : commands)
        bindings.push_back({command.category, command.name, command.keys});
    for (const CommandTable::KeyBinding& binding : table.getBindings())
    {
        auto shown =
            std::find_if(commands.begin(), commands.end(),
                         [&](const Command& command)
                         { return command.category == binding.category && command.name == binding.name; });
        if (shown == commands.end())
            bindings.push_back(binding);
    }
    return bindings;
}

tresult KeyBindingEditor::applyChanges()
{
    CommandTable& table = CommandTable::instance();
    // toBindings reads the table's present bindings and returns a finished list before setBindings
    // replaces them.
    table.setBindings(toBindings(table));
    original = commands;
    return kResultOk;
}

// The size includes the terminator: "Command+S" is shown as "Ctrl+S", six characters, and needs a
// size of at least 7. If it does not fit, the buffer is left untouched and nothing is cut off.
tresult KeyBindingEditor::getKeyDisplayText(const char* key, char* buffer, int32 size)
{
    if (!key || !buffer || size <= 0)
        return kResultFailed;
    const std::string shown = displayText(key);
    if (shown.size() >= size_t(size))
        return kResultFailed;
    std::memcpy(buffer, shown.c_str(), shown.size() + 1);
    return kResultOk;
}

void KeyBindingEditor::addObserver(IObserver* observer)
{
    GetSignalHandler().addObserver(this, observer);
}

void KeyBindingEditor::removeObserver(IObserver* observer)
{
    GetSignalHandler().removeObserver(this, observer);
}

void KeyBindingEditor::signal(IMessage& message)
{
    GetSignalHandler().performSignal(this, message);
}

void KeyBindingEditor::deferSignal(IMessage* message)
{
    GetSignalHandler().queueSignal(this, message);
}

// Called after the working copy has its new content, so an observer that reads the model while
// being notified sees the new keys. prepare and applyChanges do not signal.
void KeyBindingEditor::signalChanged()
{
    auto message = SharedPtr<ChangedMessage>::adopt(new ChangedMessage);
    signal(*message);
}

// The cast picks the interface through which the object is handed out as IUnknown. The caller
// takes over the new object's reference.
IUnknown* createHeadlessKeyBindingEditor()
{
    return static_cast<IKeyBindingEditor*>(new KeyBindingEditor);
}

} // namespace Zyk
