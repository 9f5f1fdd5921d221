// InstanceLock: the lock that lets only one instance of the program run for a user. It is an
// exclusive flock on the file "<application id>.lock" in $XDG_RUNTIME_DIR (without that
// variable, in the alternative application settings folder). The operating system drops the
// lock with its holder, so an instance that crashed or was killed never blocks the next start.
// The file is opened close-on-exec, so a program the instance starts never holds it.
// Main thread.
#pragma once

#include <string>

namespace Zyk
{

class InstanceLock
{
public:
    enum Result
    {
        kAcquired,      // this object holds the lock now (or held it already)
        kHeldElsewhere, // another instance holds it
        kUnavailable,   // the lock file could not be made or locked; nothing is known
    };

    static constexpr const char* kExtension = ".lock";
    static constexpr unsigned kFileMode = 0600;

    InstanceLock() = default;
    ~InstanceLock() { release(); }
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result acquire(const char* applicationId);
    void release();
    bool isHeld() const { return descriptor >= 0; }
    // The lock file's path while held, else the last one tried.
    const std::string& getPath() const { return path; }

    // $XDG_RUNTIME_DIR when it is an absolute path, else the alternative settings folder;
    // empty when neither is known.
    static std::string getFolder();
    // The id made a plain file name: every byte other than a letter, a digit, ".", "-" or "_"
    // becomes "_", and a name of dots only gets a leading "_".
    static std::string getFileName(const char* applicationId);

private:
    int descriptor = -1;
    std::string path;
};

} // namespace Zyk
