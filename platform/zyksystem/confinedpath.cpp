#include "platform/zyksystem/confinedpath.h"

namespace Zyk
{

bool isConfinedPath(const char* text, size_t length)
{
    const std::string_view path(text, length);
    std::string_view rest(path);
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    if (rest.empty())
        return true;
    for (;;)
    {
        std::size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        rest.remove_prefix(slash + 1);
    }
}

bool isConfinedMemberName(const char* text, size_t length)
{
    const std::string_view name(text, length);
    if (name.empty() || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    const bool driveLetter = name.size() >= 2 && name[1] == ':' &&
                             ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return !driveLetter && isConfinedPath(name);
}

} // namespace Zyk
