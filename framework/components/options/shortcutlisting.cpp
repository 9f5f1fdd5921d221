/*
 * Turns the application's key bindings into a readable document and, as a separate step, hands a
 * written document to the system shell. Writing gathers the categories first and then walks the
 * commands once per category, so commands of one category share a table wherever they stand in the
 * model. The text goes through a TextWriter picked by the file type into the stream of a
 * SafeFileWriter, which is committed only after the writer has closed well.
 */
#include "framework/components/options/shortcutlisting.h"

#include "framework/components/options/textwriter.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/files/filetype.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/text/localstring.h"
#include "platform/zykgui/commands/ikeybindingmodel.h"
#include "platform/zyksystem/idesktopservices.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/safefilewriter.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Zyk
{

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("UserOption")
const LocalString kKeyboardShortcuts("Keyboard Shortcuts");
ZYK_END_LOCAL_STRINGS

constexpr const char* kFontFamily = "\"Lucida Grande\", Lucida, Verdana, sans-serif";
constexpr int32 kKeyTextBytes = 512;
constexpr int32 kNativePathBytes = 4096;

// The result must stay free of the character <, because HtmlTextWriter::begin refuses a style
// sheet that holds one, and write would then return false without a listing. The plain text form
// ignores it.
std::string styleSheet()
{
    const std::string family = kFontFamily;
    return "body { color: #313131; font: 8pt " + family + "; }\n" + //
           "td { font: 8pt " + family + "; width: 200px; vertical-align: top; " +
           "border-bottom: 1px solid #e9ebeb; }\n" + //
           "h2 { font: bold 10pt " + family + "; margin-bottom: 4px; }\n";
}

String keyText(IKeyBindingModel& commands, const char* key)
{
    // When the model gives no display text for a key, the key's own name is shown instead, so the
    // binding still appears in its row.
    std::vector<char> shown(kKeyTextBytes);
    if (commands.getKeyDisplayText(key, shown.data(), int32(shown.size())) != kResultOk)
        return String::fromUTF8(key);
    return String::fromUTF8(shown.data());
}

// The categories in the order their first command comes.
std::vector<std::string> categoriesOf(IKeyBindingModel& commands)
{
    // Commands of the categories File, Edit, File give the list File, Edit: the search drops the
    // second File and keeps the order of first appearance.
    std::vector<std::string> categories;
    for (int32 i = 0; i < commands.countCommands(); ++i)
    {
        const char* category = commands.getCategory(i);
        if (category && std::find(categories.begin(), categories.end(), category) == categories.end())
            categories.emplace_back(category);
    }
    return categories;
}

void writeCategory(TextWriter& writer, IKeyBindingModel& commands, const std::string& category)
{
    writer.writeHeading(2, String::fromUTF8(category.c_str()));
    writer.beginTable();
    for (int32 i = 0; i < commands.countCommands(); ++i)
    {
        if (category != commands.getCategory(i))
            continue;
        // A command without keys still gets a row, with an empty list beside its title.
        std::vector<String> keys;
        for (int32 k = 0; k < commands.countKeys(i); ++k)
            keys.push_back(keyText(commands, commands.getKey(i, k)));
        writer.writeRow(String(commands.getTitle(i)), keys);
    }
    writer.endTable();
}

} // namespace

FileType ShortcutListing::getHtmlFileType()
{
    return FileType(String("HTML File"), String("html"), String("text/html"));
}

String ShortcutListing::getShortcutsText()
{
    return kKeyboardShortcuts.getText();
}

String ShortcutListing::getPageTitle()
{
    String title(RuntimeEnvironment::instance().getDisplayTitle());
    title.append(String(" "));
    title.append(getShortcutsText());
    return title;
}

bool ShortcutListing::write(const Url& location, IKeyBindingModel& commands)
{
    // A listing written before keeps its content until the new one is whole.
    SafeFileWriter file{NativeUrl(location)};
    IStream* stream = file.getStream();
    if (!stream)
        return false;
    const bool html = location.getFileType() == getHtmlFileType();
    std::unique_ptr<TextWriter> writer =
        TextWriter::create(html ? TextWriter::kHtmlKind : TextWriter::kPlainTextKind);
    const String title = getPageTitle();
    if (!writer || !writer->begin(stream, title, styleSheet().c_str()))
        return false;
    writer->writeHeading(1, title);
    for (const std::string& category : categoriesOf(commands))
        writeCategory(*writer, commands, category);
    // The order matters: close reports whether every byte was taken, so it has to come before
    // commit. After a failed write the && skips commit. The writer is destroyed in between, so it
    // holds nothing of the stream when the file is committed.
    const bool closed = writer->close();
    writer.reset();
    return closed && file.commit();
}

bool ShortcutListing::open(const Url& location)
{
    // A "local" URL names a system folder only the file system knows.
    std::vector<char> path(kNativePathBytes);
    // The shell is given a native path, not the URL. A location that the file system cannot turn
    // into one ends here, before anything is launched.
    if (GetFileSystem().getNativePath(path.data(), int32(path.size()), NativeUrl(location)) != kResultOk)
        return false;
    return GetSystemShell().openUrl(path.data());
}

} // namespace Zyk
