// ShortcutListing: the listing of every keyboard shortcut, written to a file for the user to read:
// a heading with the page title, then per command category a heading and a table of the
// commands with their keys (as the user reads them, one per line). An HTML file gets a page
// with its style sheet (every text escaped, see TextWriter); any other file plain text. Main
// thread only.
#pragma once

#include "platform/zyktext/string.h"

namespace Zyk
{

class FileType;
class Url;
struct IKeyBindingModel;

class ShortcutListing
{
public:
    // "HTML File", "html", "text/html".
    static FileType getHtmlFileType();
    // The translated "Keyboard Shortcuts".
    static String getShortcutsText();
    // The application's title, a space and the translated "Keyboard Shortcuts".
    static String getPageTitle();

    // Writes the listing of the commands; false when the file cannot be opened or the writer
    // fails.
    static bool write(const Url& location, IKeyBindingModel& commands);
    // Opens the file with the system shell.
    static bool open(const Url& location);
};

} // namespace Zyk
