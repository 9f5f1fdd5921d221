// TemporaryHome: a home folder of the test's own in a new temporary folder, with HOME and
// XDG_DATA_HOME pointing into it and a work folder beside them, so that GLib's trash
// ($XDG_DATA_HOME/Trash) lies on the same volume as the files a test deletes. GLib reads both
// variables once, on its first use, so a process has one: forProcess, made before any GIO call.
// A suite that runs again (--gtest_repeat) starts from an empty trash and work folder (clear).
// The folder is removed with everything in it when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace Zyk
{

class TemporaryHome
{
public:
    TemporaryHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zyk-trash-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        root = pattern;
        std::filesystem::create_directories(dataHome());
        std::filesystem::create_directories(work());
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
    }
    ~TemporaryHome()
    {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    static TemporaryHome& forProcess()
    {
        static TemporaryHome home;
        return home;
    }

    // Empties the trash and the work folder.
    void clear()
    {
        if (root.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(trash(), ignored);
        std::filesystem::remove_all(work(), ignored);
        std::filesystem::create_directories(work(), ignored);
    }

    bool isValid() const { return !root.empty(); }
    std::filesystem::path dataHome() const { return root / "data"; }
    std::filesystem::path trash() const { return dataHome() / "Trash"; }
    // Where a test makes the files it deletes.
    std::filesystem::path work() const { return root / "work"; }

    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream file(path);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }
    static void writeFile(const std::filesystem::path& path, const std::string& content)
    {
        std::ofstream(path) << content;
    }

private:
    std::filesystem::path root;
};

} // namespace Zyk
