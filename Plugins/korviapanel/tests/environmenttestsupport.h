// Folders of a test's own named in the environment: the panel finds the user's documents folder
// (its preset folders) through XDG_DOCUMENTS_DIR and makes its temporary folders in TMPDIR, and
// the test programs already name a documents folder in the build tree. Each object sets its
// variable for its life and brings the earlier value (or its absence) back at its end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

namespace Vantorin::Quillon::Test
{

class ScopedFolderVariable
{
public:
    // Makes the folder <temporary folder>/<prefix>-<process id> and names it in the variable.
    ScopedFolderVariable(const char* variable, const std::string& prefix)
        : name(variable),
          folder(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid())))
    {
        if (const char* old = std::getenv(variable))
            previous = old;
        std::filesystem::create_directories(folder);
        ::setenv(variable, folder.c_str(), 1);
    }
    ~ScopedFolderVariable()
    {
        if (previous)
            ::setenv(name.c_str(), previous->c_str(), 1);
        else
            ::unsetenv(name.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ScopedFolderVariable(const ScopedFolderVariable&) = delete;
    ScopedFolderVariable& operator=(const ScopedFolderVariable&) = delete;

    const std::filesystem::path& path() const { return folder; }

private:
    std::string name;
    std::filesystem::path folder;
    std::optional<std::string> previous;
};

// The user's documents folder, the panel's preset folders below it.
struct TemporaryDocuments : ScopedFolderVariable
{
    explicit TemporaryDocuments(const std::string& prefix) : ScopedFolderVariable("XDG_DOCUMENTS_DIR", prefix) {}
};

} // namespace Vantorin::Quillon::Test
