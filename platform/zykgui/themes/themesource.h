// ThemeSource: where a theme's files come from. A theme reads every file (theme.xml, forms,
// strings, images) by a relative path through it, so a folder and a package with the same
// layout load alike. Relative paths come from theme files that others wrote: a path with an
// empty, "." or ".." segment, or a leading "/", names nothing.
//
// Counted; the theme and its lazily loaded images hold it. Main thread only.
#pragma once

#include "platform/base/export.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"

#include <string>
#include <vector>

namespace Zyk
{

struct SystemUrl;

class ZYKGUI_API ThemeSource : public RefCounted<IUnknown>
{
public:
    // A theme file is never larger than this; images have their own, smaller limit.
    static constexpr int64 kMaxFileBytes = 64 * 1024 * 1024;

    // The whole file; false when it is missing, too large or the path names nothing.
    virtual bool readFile(const std::string& path, std::vector<uint8>& bytes) = 0;
    virtual bool fileExists(const std::string& path) = 0;
    // The names of the files directly in a folder, sorted; empty when there is none.
    virtual std::vector<std::string> listFiles(const std::string& folder) = 0;
    // How error messages name the source.
    virtual std::string describe() const = 0;

    // True for a relative path that stays inside the theme.
    static bool isConfinedPath(const std::string& path);

    // A source on a folder of the file system, the URL naming the folder; null when it names
    // no folder.
    static SharedPtr<ThemeSource> openFolder(const SystemUrl& url);
    // A source on a package file (a zip with the same layout); null with the reason in error
    // when the package cannot be opened or is refused.
    static SharedPtr<ThemeSource> openPackage(const SystemUrl& url, std::string& error);
};

} // namespace Zyk
