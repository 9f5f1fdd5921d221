// The files of the source tree and of the build tree that a test or a benchmark names through a
// compile definition (ZYK_PLUGIN_DIR, QXNET_PEER_PATH, a fuzz corpus, a folder for pictures).
// cmake/ZykTargets.cmake writes each such definition as ZYK_BUILD_PATH("<path from the build
// tree's root>"), the same text in every clone, so that a clone in another folder finds every
// object in ccache instead of compiling again each source that names a path. The program finds
// the build tree's root when it first asks: the nearest folder above its own file that holds
// CMakeCache.txt. The build force-includes this header into the sources of the targets that
// carry such a definition.
#pragma once

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace Zyk::BuildPath
{

// The absolute path of <relative>, a path from the build tree's root (it may climb out of the
// build tree with leading "../" into the source tree). The climb is resolved, so the path names
// its file as the build named it, without ".." in it.
inline std::string resolve(const char* relative)
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
    {
        std::fprintf(stderr, "build path: cannot read this program's own path\n");
        std::abort();
    }
    std::string root(self, static_cast<size_t>(length));
    for (;;)
    {
        const size_t slash = root.rfind('/');
        if (slash == std::string::npos || slash == 0)
        {
            std::fprintf(stderr, "build path: %.*s lies in no build tree (no CMakeCache.txt above it)\n",
                         static_cast<int>(length), self);
            std::abort();
        }
        root.resize(slash);
        if (access((root + "/CMakeCache.txt").c_str(), F_OK) == 0)
            break;
    }
    std::string rest(relative);
    while (rest.compare(0, 3, "../") == 0)
    {
        rest.erase(0, 3);
        root += "/..";
    }
    if (rest == "..")
    {
        rest.clear();
        root += "/..";
    }
    char resolved[PATH_MAX];
    if (!realpath(root.c_str(), resolved))
    {
        std::fprintf(stderr, "build path: cannot resolve %s\n", root.c_str());
        std::abort();
    }
    return rest.empty() || rest == "." ? std::string(resolved) : std::string(resolved) + "/" + rest;
}

} // namespace Zyk::BuildPath

// Each use resolves its path once and keeps it for the process, so it can stand where a literal
// stood before (a const char* that lives as long as the program).
#define ZYK_BUILD_PATH(relative)                                                                             \
    (                                                                                                        \
        []() -> const char*                                                                                  \
        {                                                                                                    \
            static const std::string path = ::Zyk::BuildPath::resolve(relative);                             \
            return path.c_str();                                                                             \
        }())
