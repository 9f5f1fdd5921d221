/*
 * Resolves the process's own executable link with one fixed-size read.
 */
#include "app/program/executablepath.h"

#include <unistd.h>

#include <vector>

namespace Vantorin::QX
{

namespace
{
constexpr size_t kExecutablePathBytes = 4096;
}

std::string executablePath()
{
    std::vector<char> buffer(kExecutablePathBytes);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // readlink truncates silently, so a length of 4095, all it was offered, counts as failure.
    if (length <= 0 || size_t(length) >= buffer.size() - 1)
        return std::string();
    return std::string(buffer.data(), size_t(length));
}

} // namespace Vantorin::QX
