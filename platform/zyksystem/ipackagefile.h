// Packages: zip files whose members are read and written as a file system of their own.
//
// A package opened for reading checks its whole central directory before any member is read:
// the member count, each member's size and the total size stay within its limits, and every
// member name is a confined name (no "..", no absolute path, no drive letter, no "\"), so no
// name from a package can reach outside it; a package that breaks any of these is refused as
// a whole. Members are read into memory (at most the member limit) and their checksum is
// checked before a stream is handed out.
//
// A package created for writing collects its members in order and writes the zip file when it
// is written out (writeOut): a member stream opened for writing (mode 19) keeps its bytes until
// its last reference goes; a deferred write task (IDeferredStreamWriter) runs only when its
// member is written out, on a stream of that member. While the package is written out its
// state is kWritingOut: a task submitted then must run at once, and what it writes joins the
// package in the same write-out.
//
// Member paths are package-relative, "/"-separated UTF-8 (a SystemUrl's path); a SystemUrl of
// protocol "package" must name the package's identifier as its host. One thread at a time.
#pragma once

#include "platform/base/export.h"
#include "platform/zyksystem/ifilesystem.h"

namespace Zyk
{

struct IProgressNotify;

// What a package may hold before it is read; checked against the central directory.
struct PackageLimits
{
    int64 maxMembers = 100000;
    int64 maxMemberBytes = int64(512) << 20;
    int64 maxTotalBytes = int64(2) << 30;
};

struct IPackageFile : IUnknown
{
    enum State : int32
    {
        kClosed = 0,
        kOpen = 1,       // reading, or collecting members to write
        kWritingOut = 2, // writing the zip file: write tasks run at once
    };
    enum OpenMode : int32
    {
        kRead = 0,
        kCreate = 1, // a new package; an existing file is replaced only when writeOut succeeds
        // Reading for extraction: a member whose name would leave the package does not refuse
        // the package; it is set aside (never listed, never read) and reported as refused.
        kExtract = 2,
    };

    virtual int32 getState() = 0;
    // The members as a file system (a part of the package: not a new reference). It answers
    // IDeferredStreamWriter while the package collects members to write.
    virtual IFileSystem* getFileSystem() = 0;
    // The host of the "package" URLs that name this package's members; empty until set.
    virtual void setPackageID(const char* id) = 0;
    virtual const char* getPackageID() = 0;

    // Reading: the members in central-directory order.
    virtual int32 countMembers() = 0;
    // The member's name (UTF-8, terminated); false for an index out of range or a short buffer.
    virtual bool getMemberName(int32 index, char* buffer, int32 size) = 0;
    virtual int64 getMemberSize(int32 index) = 0;

    // Extracting: writes every member below folder (a URL of the file system; made when
    // missing). Each name is made legal segment by segment and resolved below the folder
    // through the confined-path walk, so no member reaches outside it, not through a symbolic
    // link either. Answers how many files it wrote, or -1 when the folder cannot be opened or
    // the package is not open for reading. A member that could not be written joins the
    // refused members. progress (may be null) gets the share done and may cancel.
    virtual int32 extractContents(const SystemUrl& folder, IProgressNotify* progress) = 0;
    // The members set aside when opened (kExtract) or not written by extractContents, by name.
    virtual int32 countRefusedMembers() = 0;
    virtual bool getRefusedMemberName(int32 index, char* buffer, int32 size) = 0;

    // Writing: runs the deferred tasks in member order and writes the zip file. kResultFailed
    // when a task or the file fails, or when there is no member; the file at the package's
    // location is then left as it was. The package is closed afterwards either way.
    virtual tresult writeOut() = 0;
    // Drops what was not written and closes the package.
    virtual void close() = 0;

    // {3D7A1E52-8C64-4F0B-9A2D-5E13B7C49F80}
    ZYK_DECLARE_IID(0x3D7A1E52, 0x8C64, 0x4F0B, 0x9A, 0x2D, 0x5E, 0x13, 0xB7, 0xC4, 0x9F, 0x80)
};

// A member write that runs when its member is written.
struct IStreamWriteTask : IUnknown
{
    // Writes the member's content onto target. kResultOk, or kResultFailed when it could not.
    virtual tresult run(IStream* target, IProgressNotify* progress) = 0;

    // {6D190A9D-CA85-42DC-BF78-D88EE4D6291C}
    ZYK_DECLARE_IID(0x6D190A9D, 0xCA85, 0x42DC, 0xBF, 0x78, 0xD8, 0x8E, 0xE4, 0xD6, 0x29, 0x1C)
};

// The deferred writer of a package being written: takes member write tasks.
struct IDeferredStreamWriter : IUnknown
{
    // The package it writes (not a new reference).
    virtual IPackageFile* getPackage() = 0;
    // Queues task (one reference taken) as the writer of the member; a later member of the same
    // name replaces it. false for a name that is not a confined member name, or when the package
    // no longer collects members. flags: none so far, pass 0.
    virtual bool addWriteTask(const SystemUrl& member, IStreamWriteTask* task, int32 flags) = 0;

    // {49562048-4702-4FEC-9A24-CF283FC17553}
    ZYK_DECLARE_IID(0x49562048, 0x4702, 0x4FEC, 0x9A, 0x24, 0xCF, 0x28, 0x3F, 0xC1, 0x75, 0x53)
};

} // namespace Zyk

namespace Zyk
{

struct SystemUrl;

// Opens the package at url (a URL of the file system) for reading or creates one for writing
// (IPackageFile::OpenMode); limits null takes the defaults. On failure package is null and, when
// reason is given, it holds why (UTF-8, terminated, cut to reasonSize): a refused name, a limit,
// a damaged file.
ZYKSYSTEM_API tresult OpenPackageFile(IPackageFile** package, const SystemUrl& url, int32 mode,
                                      const PackageLimits* limits, char* reason = nullptr,
                                      int32 reasonSize = 0);
// Opens a package held in memory for reading (the bytes are copied), with the same checks.
ZYKSYSTEM_API tresult OpenPackageMemory(IPackageFile** package, const void* data, int64 size,
                                        const PackageLimits* limits, char* reason = nullptr,
                                        int32 reasonSize = 0);

} // namespace Zyk
