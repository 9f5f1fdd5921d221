// The system library's packages on libzip (ipackagefile.h). Internal; reached through
// OpenPackageFile and OpenPackageMemory.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/ipackagefile.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct zip zip_t;
typedef struct zip_source zip_source_t;

namespace Zyk
{

class PackageFile final : public RefCounted<IPackageFile, IFileSystem, IDeferredStreamWriter>
{
public:
    // Reads and checks the central directory of a zip file on disk or in memory (bytes not
    // empty); false with reason set when the package is refused.
    // With setAside, members whose names would leave the package are kept as refused instead.
    bool openForReading(const std::string& path, std::vector<char> bytes, const PackageLimits& limits,
                        std::string& reason, bool setAside = false);
    void createForWriting(const std::string& path);

    // Answers IDeferredStreamWriter only while members are collected.
    tresult queryInterface(const UIDBytes& iid, void** object) override;

    // IPackageFile
    int32 getState() override { return state; }
    IFileSystem* getFileSystem() override { return this; }
    void setPackageID(const char* id) override { packageID = id ? id : ""; }
    const char* getPackageID() override { return packageID.c_str(); }
    int32 countMembers() override { return int32(members.size()); }
    bool getMemberName(int32 index, char* buffer, int32 size) override;
    int64 getMemberSize(int32 index) override;
    int32 extractContents(const SystemUrl& folder, IProgressNotify* progress) override;
    int32 countRefusedMembers() override { return int32(refused.size()); }
    bool getRefusedMemberName(int32 index, char* buffer, int32 size) override;
    tresult writeOut() override;
    void close() override;

    // IFileSystem: the members; removing, renaming, moving and copying are not offered.
    IStream* openStream(const SystemUrl& url, int32 mode) override;
    bool fileExists(const SystemUrl& url) override;
    tresult removeFile(const SystemUrl&, int32) override { return kNotImplemented; }
    tresult removeFolder(const SystemUrl&, int32) override { return kNotImplemented; }
    tresult createFolder(const SystemUrl&) override { return kNotImplemented; }
    tresult renameFile(const SystemUrl&, const char*, int32) override { return kNotImplemented; }
    tresult moveFile(const SystemUrl&, const SystemUrl&, int32) override { return kNotImplemented; }
    tresult copyFile(const SystemUrl&, const SystemUrl&, int32) override { return kNotImplemented; }
    bool isCaseSensitive() override { return true; }
    tresult getNativePath(char*, int32, const SystemUrl&) override { return kResultFailed; }
    // The entries right below a folder of the package (its root for an empty path): the
    // members there, and one folder for each name that members below it imply. Reading only.
    tresult newIterator(IFileIterator*& iterator, const SystemUrl& folder) override;
    // A member's size, or a folder: one that has an entry of its own or members below it. No
    // times: packages keep none that this system reads. Reading only.
    tresult getFileInfo(FileInfo& info, const SystemUrl& url) override;

    // IDeferredStreamWriter
    IPackageFile* getPackage() override { return this; }
    bool addWriteTask(const SystemUrl& member, IStreamWriteTask* task, int32 flags) override;

    // A member stream opened for writing hands its bytes over when its last reference goes.
    void commitMember(const std::string& name, std::vector<char> bytes);

    // What the source callback of one deferred member needs while libzip writes it: the task
    // runs when libzip opens the source, into bytes that it then reads.
    struct TaskSource
    {
        IStreamWriteTask* task = nullptr;
        std::vector<char> bytes;
        int64 position = 0;
    };

private:
    struct ReadMember
    {
        std::string name;
        int64 index = 0;
        int64 size = 0;
    };
    // A member to write: its bytes, or the task that writes them when the member is written out.
    struct WriteMember
    {
        std::string name;
        std::vector<char> bytes;
        SharedPtr<IStreamWriteTask> task;
    };
    int32 state = kClosed;
    bool writing = false;
    std::string path;
    std::string packageID;
    std::vector<char> memory; // the bytes of a package read from memory
    zip_t* archive = nullptr;
    std::vector<ReadMember> members;
    std::map<std::string, std::size_t> memberIndex;
    std::vector<std::string> refused;
    std::vector<WriteMember> pending;
    // Members that arrive while the package is written out; they follow in a second pass.
    std::vector<WriteMember> late;
    std::vector<std::unique_ptr<TaskSource>> sources;

    ~PackageFile();

    bool memberName(std::string& name, const SystemUrl& url);
    void queueMember(WriteMember member);
    IStream* readMember(const ReadMember& member);
    bool extractMember(int root, const ReadMember& member);
    bool writeMembers(std::vector<WriteMember>& list, int flags);
};

} // namespace Zyk
