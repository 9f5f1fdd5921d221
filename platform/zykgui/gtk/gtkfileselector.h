// The file chooser on the desktop: GTK's file chooser dialog, run modally over the window the
// user works in, to pick a file to open, a file name to save under, or a folder. The answer is
// the chosen native path. Main thread only: the dialog runs GTK's loop until it is answered.
#pragma once

#include "platform/zyktext/string.h"

#include <string>
#include <vector>

namespace Zyk
{

class GtkFileSelector
{
public:
    enum class Mode
    {
        kOpenFile,
        kSaveFile,
        kChooseFolder,
    };

    GtkFileSelector(Mode mode, const String& title);

    // A filter the user may pick, as a name and glob patterns ("*.png"); the first is in force.
    void addFilter(const String& name, std::vector<std::string> patterns);
    // The folder the dialog opens in (a native path).
    void setFolder(const std::string& path) { folder = path; }
    // The name offered for saving.
    void setFileName(const String& name) { fileName = name; }

    // Shows the dialog and waits: true with path (native, UTF-8) when the user chose one;
    // false, and path left as it was, when the dialog was canceled or closed.
    bool run(std::string& path);

private:
    struct Filter
    {
        String name;
        std::vector<std::string> patterns;
    };
    Mode mode;
    String title;
    std::vector<Filter> filters;
    std::string folder;
    String fileName;
};

} // namespace Zyk
