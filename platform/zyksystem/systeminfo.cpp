/*
 * Answers where the application's folders are and what the application, the system and the host
 * are called. getLocation relies on getFolder, which takes an absolute environment variable or
 * falls back to a path below the home folder or beside the executable, and for the application's
 * own folders appends identityPath. setApplicationIdentity therefore has to run before those
 * folders are asked for, since a later call changes the paths. Paths are only composed here; no
 * folder is created or checked for existence. The mutex covers company and title.
 */
#include "platform/zyksystem/systeminfo.h"

#include "platform/zyksystem/fileutilities.h"
#include "platform/zyksystem/zyksystem.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace Zyk
{

namespace
{

// An environment folder counts only when it is absolute; the XDG rules ask to ignore others.
bool environmentFolder(std::string& path, const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return false;
    path = value;
    // Lets callers append "/name" without doubling the slash: "/data//" becomes "/data", while the
    // root "/" keeps its only character.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return true;
}

bool homeFolder(std::string& path)
{
    if (environmentFolder(path, "HOME"))
        return true;
    // The strings in entry point into this buffer, so pw_dir has to be copied to path before the
    // function returns.
    std::vector<char> scratch(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return false;
    path = found->pw_dir;
    return true;
}

// The XDG folder of variable, else fallback below the home folder.
bool baseFolder(std::string& path, const char* variable, const char* fallback)
{
    if (environmentFolder(path, variable))
        return true;
    if (!homeFolder(path))
        return false;
    // A home of "/" already ends in the separator; adding another would give "//.config".
    if (path != "/")
        path += '/';
    path += fallback;
    return true;
}

bool executablePath(std::string& path)
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
    // counts as a failure and the length is passed to assign.
    if (length <= 0 || length >= ssize_t(sizeof(buffer)))
        return false;
    path.assign(buffer, std::size_t(length));
    return true;
}

std::string executableName()
{
    std::string path;
    if (!executablePath(path))
        return {};
    return path.substr(path.rfind('/') + 1);
}

} // namespace

tresult copyText(char* buffer, int32 size, const std::string& text)
{
    if (!buffer || size <= 0)
        return kResultFailed;
    // The terminator needs a byte too: "Linux" has 5 characters, fits a size of 6 and is refused
    // at 5.
    if (text.size() >= std::size_t(size))
    {
        buffer[0] = 0;
        return kResultFailed;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return kResultOk;
}

SystemInfo& SystemInfo::instance()
{
    static SystemInfo* system = new SystemInfo;
    return *system;
}

tresult SystemInfo::setApplicationIdentity(const char* newCompany, const char* newTitle)
{
    std::lock_guard<std::mutex> guard(lock);
    company = newCompany ? newCompany : "";
    title = newTitle ? newTitle : "";
    return kResultOk;
}

tresult SystemInfo::getCompanyName(char* buffer, int32 size)
{
    std::lock_guard<std::mutex> guard(lock);
    return copyText(buffer, size, company);
}

tresult SystemInfo::getApplicationTitle(char* buffer, int32 size)
{
    std::lock_guard<std::mutex> guard(lock);
    return copyText(buffer, size, title);
}

// Builds the tail for the application's own folders. If legalFileNameUtf8 leaves the names as they
// are, company "Maker" and title "Tool" give "/Maker/Tool". An empty part is left out with its
// slash, and an empty title is replaced by the executable's name.
std::string SystemInfo::identityPath()
{
    std::string companyPart, titlePart;
    {
        std::lock_guard<std::mutex> guard(lock);
        companyPart = legalFileNameUtf8(company);
        titlePart = legalFileNameUtf8(title.empty() ? executableName() : title);
    }
    std::string path;
    if (!companyPart.empty())
        path = "/" + companyPart;
    if (!titlePart.empty())
        path += "/" + titlePart;
    return path;
}

bool SystemInfo::getFolder(std::string& path, uint32 folderCode)
{
    // Cases that return give the folder as it is; those that break go on to have the identity
    // appended below.
    switch (folderCode)
    {
    case kSettingsFolder:
        return baseFolder(path, "XDG_CONFIG_HOME", ".config");
    case kDesktopFolder:
        return baseFolder(path, "XDG_DESKTOP_DIR", "Desktop");
    case kDocumentsFolder:
        return baseFolder(path, "XDG_DOCUMENTS_DIR", "Documents");
    case kAppSettingsFolder:
        if (!baseFolder(path, "XDG_CONFIG_HOME", ".config"))
            return false;
        break;
    case kAltAppSettingsFolder:
        if (!baseFolder(path, "XDG_STATE_HOME", ".local/state"))
            return false;
        break;
    case kAppSupportFolder:
        if (!baseFolder(path, "XDG_DATA_HOME", ".local/share"))
            return false;
        break;
    case kContentFolder:
        if (!baseFolder(path, "XDG_DOCUMENTS_DIR", "Documents"))
            return false;
        break;
    case kDeploymentFolder:
        if (environmentFolder(path, "ZYK_DEPLOYMENT_DIR"))
            return true;
        if (!executablePath(path))
            return false;
        // "/opt/tool/run" becomes "/opt/tool". For "/run" the last slash is at index 0, so one
        // character is kept and the result is "/" instead of an empty path.
        path.resize(path.rfind('/') == 0 ? 1 : path.rfind('/'));
        return true;
    default:
        return false;
    }
    // The identity starts with its own slash, so a root base is emptied first to avoid "//Maker".
    // If the identity is empty as well, the root is put back below.
    if (path == "/")
        path.clear();
    path += identityPath();
    if (path.empty())
        path.assign(1, '/'); // not = "/": GCC 12 reports a false -Wrestrict there (bug 105329)
    return true;
}

bool SystemInfo::getResourceFolder(std::string& path)
{
    if (environmentFolder(path, "ZYK_RESOURCE_DIR"))
        return true;
    if (!executablePath(path))
        return false;
    // Keeps the last slash, so "/opt/tool/run" leads to "/opt/tool/resources".
    path.resize(path.rfind('/') + 1);
    path += "resources";
    return true;
}

tresult SystemInfo::getLocation(char* buffer, int32 size, uint32 folderCode)
{
    std::string path;
    if (!getFolder(path, folderCode))
    {
        // Empties a usable buffer so that a caller who ignores the result does not read old
        // content.
        copyText(buffer, size, {});
        return kResultFailed;
    }
    return copyText(buffer, size, path);
}

tresult SystemInfo::getOSName(char* buffer, int32 size)
{
    utsname names{};
    if (uname(&names) != 0)
        return copyText(buffer, size, "Linux") == kResultOk ? kResultOk : kResultFailed;
    return copyText(buffer, size, std::string(names.sysname) + " " + names.release);
}

tresult SystemInfo::getComputerName(char* buffer, int32 size)
{
    // The last byte is withheld from gethostname and stays zero, so the name is terminated even if
    // the call cuts it off.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
        return kResultFailed;
    return copyText(buffer, size, name);
}

ISystem& GetSystem()
{
    return SystemInfo::instance();
}

} // namespace Zyk
