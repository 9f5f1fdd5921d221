/*
 * Reads zip packages from disk or memory and writes new ones to disk through libzip. For reading,
 * openForReading checks the whole directory against the limits and fills members and memberIndex;
 * streams, listings and extraction then work from those tables, and readMember loads one member
 * whole into memory. For writing, streams and tasks gather members in pending, and the file is
 * left alone until writeOut hands them to libzip. The state field steers this: lookups and new
 * streams fail once close has set kClosed, and streams finished during kWritingOut put their
 * members in late for another pass.
 */
#include "platform/zyksystem/packagefile.h"

#include "platform/zyksystem/confinedpath.h"
#include "platform/zyksystem/filesystem.h"
#include "platform/zyksystem/fileutilities.h"
#include "platform/zyksystem/iprogressnotify.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

namespace Zyk
{

namespace
{

constexpr const char* kPackageProtocol = "package";

// A member's bytes in memory: read-only for a member read from a package, writable for one
// being written, which hands its bytes to the package when its last reference goes.
class MemberStream final : public RefCounted<IMemoryStream>
{
public:
    MemberStream(std::vector<char> bytes) : bytes(std::move(bytes)) {}
    // A writable stream holds a reference to its package, so the package outlives the stream and
    // can still take the bytes in the destructor.
    MemberStream(PackageFile* package, std::string name) : package(package), name(std::move(name)) {}

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IStream, iid, object)
        return RefCounted<IMemoryStream>::queryInterface(iid, object);
    }

    int32 read(void* buffer, int32 size) override
    {
        // The position may lie past the end after a seek; that reads as the end, not as an error.
        if (size <= 0 || position >= int64(bytes.size()))
            return 0;
        const int64 count = std::min<int64>(size, int64(bytes.size()) - position);
        std::memcpy(buffer, bytes.data() + position, std::size_t(count));
        position += count;
        return int32(count);
    }
    int32 write(const void* buffer, int32 size) override
    {
        // Without a package the stream is read-only. The end of each write must fit an int32, the
        // same bound that seek keeps for the position.
        if (!package || size < 0 || position + size > std::numeric_limits<int32>::max())
            return -1;
        // Writing past the end fills the gap with zeros: with 3 bytes held, a seek to 5 and a
        // write of 2 give 7 bytes, of which bytes 3 and 4 are zero.
        if (position + size > int64(bytes.size()))
            bytes.resize(std::size_t(position + size));
        if (size > 0)
            std::memcpy(bytes.data() + position, buffer, std::size_t(size));
        position += size;
        return size;
    }
    int64 tell() override { return position; }
    bool isSeekable() override { return true; }
    // Accepts targets from 0 to the int32 maximum and otherwise stays where it is. With 10 bytes,
    // kSeekEnd and -4 give 6, while -11 is refused and returns the old position. The tests compare
    // against the base instead of adding first, so a huge offset cannot overflow.
    int64 seek(int64 offset, int32 mode) override
    {
        const int64 base = mode == kSeekCur ? position : mode == kSeekEnd ? int64(bytes.size()) : 0;
        if (offset < -base || offset > std::numeric_limits<int32>::max() - base)
            return position;
        position = base + offset;
        return position;
    }
    const void* getDataPointer() const override { return bytes.data(); }
    int64 getDataSize() const override { return int64(bytes.size()); }

private:
    SharedPtr<PackageFile> package;
    std::string name;
    std::vector<char> bytes;
    int64 position = 0;

    ~MemberStream()
    {
        // The bytes are moved out, which is fine only because no one can use the stream any more.
        // Where they go, or whether they are dropped, depends on the package's state in
        // commitMember.
        if (package)
            package->commitMember(name, std::move(bytes));
    }
};

// What a deferred task writes its member onto.
class ByteSink final : public RefCounted<IStream>
{
public:
    std::vector<char> bytes;

    int32 read(void*, int32) override { return 0; }
    int32 write(const void* buffer, int32 size) override
    {
        if (size < 0)
            return -1;
        bytes.insert(bytes.end(), static_cast<const char*>(buffer), static_cast<const char*>(buffer) + size);
        return size;
    }
    int64 tell() override { return int64(bytes.size()); }
    bool isSeekable() override { return false; }
    // Writes only append, so the position is the size at all times and a seek changes nothing.
    int64 seek(int64, int32) override { return int64(bytes.size()); }
};

// Runs the member's task when libzip opens the source, then serves the bytes it wrote.
zip_int64_t taskSourceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<PackageFile::TaskSource*>(state);
    switch (command)
    {
    case ZIP_SOURCE_OPEN:
        // The task is cleared once it has succeeded, so a second open of the same source rewinds
        // and serves the same bytes instead of running the task again.
        if (source->task)
        {
            auto sink = SharedPtr<ByteSink>::adopt(new ByteSink);
            if (source->task->run(sink.get(), nullptr) != kResultOk)
                return -1;
            source->bytes = std::move(sink->bytes);
            source->task = nullptr;
        }
        source->position = 0;
        return 0;
    case ZIP_SOURCE_READ:
    {
        // READ never moves the position past the size, so this unsigned subtraction cannot wrap.
        // At the end it gives 0, and a count of 0 tells libzip that the data is finished.
        const zip_uint64_t left = zip_uint64_t(source->bytes.size()) - zip_uint64_t(source->position);
        const zip_uint64_t count = std::min(length, left);
        if (count > 0)
            std::memcpy(data, source->bytes.data() + source->position, count);
        source->position += int64(count);
        return zip_int64_t(count);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT:
    {
        if (length < sizeof(zip_stat_t))
            return -1;
        // The initialised record marks no field as valid: the size is not promised to libzip,
        // since the task may not have run yet.
        zip_stat_init(static_cast<zip_stat_t*>(data));
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
    {
        if (length < 2 * sizeof(int))
            return -1;
        int* error = static_cast<int*>(data);
        // libzip expects two ints here, its own error code and then a system error code; 0 means
        // there is no system error to report.
        error[0] = ZIP_ER_WRITE;
        error[1] = 0;
        return 2 * sizeof(int);
    }
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

void copyReason(char* reason, int32 size, const std::string& text)
{
    if (!reason || size <= 0)
        return;
    // Cuts the text to leave room for the terminator: a buffer of 8 takes at most 7 bytes of text.
    const std::size_t count = std::min<std::size_t>(text.size(), std::size_t(size - 1));
    std::memcpy(reason, text.data(), count);
    reason[count] = '\0';
}

// A name goes out whole or not at all; the buffer is left alone when it is too small.
bool copyName(const std::string& name, char* buffer, int32 size)
{
    // The size must exceed the name's length to fit the terminator, so a name of 4 bytes needs a
    // buffer of 5.
    if (!buffer || size <= int32(name.size()))
        return false;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

} // namespace

PackageFile::~PackageFile()
{
    // Also cleans up after an openForReading that failed halfway, which leaves its archive open
    // for this call to discard.
    close();
}

tresult PackageFile::queryInterface(const UIDBytes& iid, void** object)
{
    // Keeps RefCounted from offering the writer interface outside the collecting phase.
    // PackageHandler::mountPackage relies on this answer to turn away packages that are being
    // written.
    if (iid == IDeferredStreamWriter::iid && !(writing && state == kOpen))
    {
        *object = nullptr;
        return kNoInterface;
    }
    return RefCounted::queryInterface(iid, object);
}

bool PackageFile::openForReading(const std::string& packagePath, std::vector<char> bytes,
                                 const PackageLimits& limits, std::string& reason, bool setAside)
{
    path = packagePath;
    // The bytes are kept in the object because libzip reads straight from this buffer without
    // copying it. It must stay unchanged for as long as the archive is open.
    memory = std::move(bytes);
    int errorCode = 0;
    if (memory.empty())
        archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &errorCode);
    else
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(memory.data(), memory.size(), 0, &error);
        if (source)
        {
            // libzip takes over the source only when the open succeeds; after a failure it still
            // belongs to this code and must be freed here.
            archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
            if (!archive)
                zip_source_free(source);
        }
        // Reduces the error to the plain code that zip_open reports, so both ways of opening share
        // the message below.
        errorCode = zip_error_code_zip(&error);
        zip_error_fini(&error);
    }
    if (!archive)
    {
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        reason = std::string("not a readable zip file: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > limits.maxMembers)
    {
        reason = "too many members: " + std::to_string(count);
        return false;
    }
    int64 total = 0;
    for (zip_int64_t index = 0; index < count; ++index)
    {
        zip_stat_t stat;
        // Name and size must both be present: the name becomes the lookup key, and readMember
        // allocates its buffer from the size.
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE))
        {
            reason = "unreadable directory entry " + std::to_string(index);
            return false;
        }
        std::string name(stat.name);
        if (!isConfinedMemberName(name))
        {
            if (setAside)
            {
                // A refused name gets no place in members and its size does not count towards the
                // total; it can only be read back through getRefusedMemberName.
                refused.push_back(name);
                continue;
            }
            reason = "member name leaves the package: \"" + name + "\"";
            return false;
        }
        // Comparing with what is left of the total avoids an overflowing sum: with a limit of 100
        // and 90 used, a member of 11 is refused because 11 is more than 10. The first test also
        // ensures that the size fits an int64 before the cast.
        if (stat.size > zip_uint64_t(limits.maxMemberBytes) ||
            int64(stat.size) > limits.maxTotalBytes - total)
        {
            reason = "member too large: \"" + name + "\"";
            return false;
        }
        total += int64(stat.size);
        // members.size() is the slot that the push_back below will fill, so the index entry has to
        // be made first. A duplicate would make lookups by name ambiguous and refuses the whole
        // package.
        if (!memberIndex.emplace(name, members.size()).second)
        {
            reason = "member named twice: \"" + name + "\"";
            return false;
        }
        members.push_back({name, index, int64(stat.size)});
    }
    // Set last, so that a package refused by any check above stays kClosed.
    state = kOpen;
    return true;
}

void PackageFile::createForWriting(const std::string& packagePath)
{
    // Only records the path. The file is first opened in writeMembers, so a path that cannot be
    // written shows up as a failure of writeOut.
    path = packagePath;
    writing = true;
    state = kOpen;
}

bool PackageFile::getMemberName(int32 index, char* buffer, int32 size)
{
    return index >= 0 && index < int32(members.size()) && copyName(members[index].name, buffer, size);
}

int64 PackageFile::getMemberSize(int32 index)
{
    return index >= 0 && index < int32(members.size()) ? members[index].size : -1;
}

bool PackageFile::memberName(std::string& name, const SystemUrl& url)
{
    // A URL without a protocol is taken as relative to this package. One with a protocol must be a
    // package URL whose host matches the ID, which PackageHandler sets to the mount name.
    if (*url.protocol && (std::strcmp(url.protocol, kPackageProtocol) != 0 || packageID != url.host))
        return false;
    name = url.path;
    // Folders are told from files by the trailing slash, as in the zip directory: a folder URL for
    // "docs" becomes "docs/".
    if (url.type == SystemUrl::kFolder && !name.empty() && name.back() != '/')
        name += '/';
    return isConfinedMemberName(name);
}

IStream* PackageFile::openStream(const SystemUrl& url, int32 mode)
{
    std::string name;
    if (state == kClosed || !memberName(name, url))
        return nullptr;
    if (mode & kOpenWrite)
    {
        // Writing needs kOpenCreate as well, and a name ending in a slash is a folder, which
        // cannot hold bytes.
        if (!writing || !(mode & kOpenCreate) || name.back() == '/')
            return nullptr;
        // The member is queued when the caller drops the last reference to this stream, not when
        // it is opened. Until then fileExists does not find it through this stream.
        return new MemberStream(this, name);
    }
    if (writing)
        return nullptr;
    auto found = memberIndex.find(name);
    return found == memberIndex.end() ? nullptr : readMember(members[found->second]);
}

IStream* PackageFile::readMember(const ReadMember& member)
{
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(member.index), 0);
    if (!file)
        return nullptr;
    std::vector<char> bytes(std::size_t(member.size));
    int64 done = 0;
    bool ok = true;
    while (ok && done < member.size)
    {
        const zip_int64_t count = zip_fread(file, bytes.data() + done, zip_uint64_t(member.size - done));
        // A count of 0 before the stated size means that the member is shorter than its directory
        // entry says, so it fails just like a read error.
        ok = count > 0;
        done += ok ? count : 0;
    }
    // One more read reaches the end, where the checksum is compared; a member that holds more
    // than its directory entry says fails here too.
    char extra = 0;
    ok = ok && zip_fread(file, &extra, 1) == 0;
    zip_fclose(file);
    return ok ? new MemberStream(std::move(bytes)) : nullptr;
}

bool PackageFile::getRefusedMemberName(int32 index, char* buffer, int32 size)
{
    return index >= 0 && index < int32(refused.size()) && copyName(refused[index], buffer, size);
}

int32 PackageFile::extractContents(const SystemUrl& folder, IProgressNotify* progress)
{
    std::string target;
    if (state != kOpen || writing || !FileSystem::resolve(target, folder))
        return -1;
    std::error_code error;
    std::filesystem::create_directories(target, error);
    // Extraction works relative to this descriptor, so later changes to the target path do not
    // redirect it. O_NOFOLLOW refuses a target whose last part is a symbolic link.
    const int root = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (root < 0)
        return -1;
    int32 written = 0;
    for (std::size_t i = 0; i < members.size(); ++i)
    {
        if (progress)
        {
            if (progress->isCanceled())
                break;
            progress->updateProgress(double(i) / double(members.size()), 0);
        }
        const ReadMember& member = members[i];
        // A member that cannot be extracted joins the refused names and the loop goes on. Folders
        // are created but not counted, so the result is the number of files written, also after a
        // cancel.
        if (!extractMember(root, member))
            refused.push_back(member.name);
        else if (member.name.back() != '/')
            ++written;
    }
    ::close(root);
    return written;
}

bool PackageFile::extractMember(int root, const ReadMember& member)
{
    // The name as it will stand on disk: each segment legal here, so that a name from another
    // system ("a:b", control characters) still lands where its folder says.
    const bool isFolder = member.name.back() == '/';
    std::string name;
    for (std::size_t start = 0; start < member.name.size();)
    {
        std::size_t slash = member.name.find('/', start);
        if (slash == std::string::npos)
            slash = member.name.size();
        if (!name.empty())
            name += '/';
        // Segments are cleaned one at a time so that the slashes between them survive. A trailing
        // slash adds no empty segment: "a/b/" becomes "a/b", which is why isFolder is taken from
        // the original name.
        name += legalFileNameUtf8(member.name.substr(start, slash - start));
        start = slash + 1;
    }
    if (isFolder)
    {
        std::size_t leaf = 0;
        const int parent = openConfinedParent(root, name.data(), name.size(), true, &leaf);
        if (parent < 0)
            return false;
        // An existing entry counts as success, since an earlier member below the folder may
        // already have created it. errno has to be read before the close, which could change it.
        const bool made = ::mkdirat(parent, name.c_str() + leaf, 0777) == 0 || errno == EEXIST;
        ::close(parent);
        return made;
    }
    // The member is read and its checksum compared before the target is opened, so a damaged
    // member does not create or touch a file.
    auto source = SharedPtr<IStream>::adopt(readMember(member));
    if (!source)
        return false;
    auto file = SharedPtr<IFileStream>::adopt(openConfinedStream(
        root, name.data(), name.size(), IFileSystem::kOpenCreate | IFileSystem::kOpenWrite));
    return file && FileUtilities::instance().copyStream(*file, *source) == kResultOk;
}

namespace
{

// A listing made in one go: the package does not change while it is open for reading.
class EntryIterator final : public RefCounted<IFileIterator>
{
public:
    std::vector<std::pair<std::string, int32>> entries;

    tresult next(const char*& name, int32& type) override
    {
        if (position >= entries.size())
            return kResultFalse;
        name = entries[position].first.c_str();
        type = entries[position].second;
        ++position;
        return kResultOk;
    }
    tresult getFolderIdentity(FolderIdentity&) override { return kResultFalse; }

private:
    std::size_t position = 0;
};

} // namespace

tresult PackageFile::newIterator(IFileIterator*& iterator, const SystemUrl& folder)
{
    iterator = nullptr;
    std::string prefix;
    if (state == kClosed || writing)
        return kResultFailed;
    if (*folder.path)
    {
        // The path is treated as a folder whatever type the URL carries, so the prefix ends in a
        // slash and "doc" does not match "docs/a.txt".
        SystemUrl asFolder = folder;
        asFolder.type = SystemUrl::kFolder;
        if (!memberName(prefix, asFolder))
            return kResultFalse;
    }
    else if (*folder.protocol &&
             (std::strcmp(folder.protocol, kPackageProtocol) != 0 || packageID != folder.host))
        return kResultFalse; // another package's root
    auto listing = SharedPtr<EntryIterator>::adopt(new EntryIterator);
    std::string lastFolder;
    bool found = prefix.empty();
    // The map is sorted, so the names with this prefix form one run that starts here. For "docs/",
    // the members "docs/a.txt", "docs/img/1.png" and "docs/img/2.png" list the file "a.txt" and
    // the folder "img" once.
    for (auto it = memberIndex.lower_bound(prefix); it != memberIndex.end(); ++it)
    {
        if (it->first.compare(0, prefix.size(), prefix) != 0)
            break;
        found = true;
        const std::string rest = it->first.substr(prefix.size());
        if (rest.empty())
            continue; // the folder's own entry
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos)
            listing->entries.emplace_back(rest, IFileIterator::kFileEntry);
        else if (rest.compare(0, slash, lastFolder) != 0 || lastFolder.size() != slash)
        {
            // Names sort with their folder's members together, so one folder follows another.
            lastFolder = rest.substr(0, slash);
            listing->entries.emplace_back(lastFolder, IFileIterator::kFolderEntry);
        }
    }
    if (!found)
        return kResultFalse;
    iterator = listing.detach();
    return kResultOk;
}

bool PackageFile::fileExists(const SystemUrl& url)
{
    std::string name;
    if (state == kClosed || !memberName(name, url))
        return false;
    // memberIndex is filled only for reading; a package being written knows just its queued
    // members.
    if (writing)
        return std::any_of(pending.begin(), pending.end(),
                           [&](const WriteMember& m) { return m.name == name; });
    return memberIndex.count(name) != 0;
}

tresult PackageFile::getFileInfo(FileInfo& info, const SystemUrl& url)
{
    std::string name;
    if (state == kClosed || writing || !memberName(name, url) || name.empty())
        return kResultFailed;
    info = FileInfo();
    if (name.back() != '/')
    {
        auto found = memberIndex.find(name);
        if (found == memberIndex.end())
            return kResultFailed;
        info.fileSize = members[found->second].size;
        return kResultOk;
    }
    // Zip files list a folder as an entry of its own, or only through the names below it.
    auto below = memberIndex.lower_bound(name);
    // The first name not below "img/" in sort order is either the folder's own entry or a member
    // in it, such as "img/1.png"; any other name means that there is no such folder.
    if (below == memberIndex.end() || below->first.compare(0, name.size(), name) != 0)
        return kResultFailed;
    info.flags = FileInfo::kFolder;
    return kResultOk;
}

bool PackageFile::addWriteTask(const SystemUrl& member, IStreamWriteTask* task, int32)
{
    std::string name;
    if (!task || !writing || state != kOpen || !memberName(name, member) || name.back() == '/')
        return false;
    queueMember({name, {}, SharedPtr<IStreamWriteTask>(task)});
    return true;
}

void PackageFile::commitMember(const std::string& name, std::vector<char> bytes)
{
    if (!writing)
        return;
    // During writeOut, libzip still reads from the buffers in pending, so that list must not
    // change and new members wait in late. After close, the bytes are dropped.
    if (state == kWritingOut)
        late.push_back({name, std::move(bytes), {}});
    else if (state == kOpen)
        queueMember({name, std::move(bytes), {}});
}

void PackageFile::queueMember(WriteMember member)
{
    // A later member of the same name replaces the earlier one but keeps its place in the order.
    for (WriteMember& existing : pending)
        if (existing.name == member.name)
        {
            existing = std::move(member);
            return;
        }
    pending.push_back(std::move(member));
}

bool PackageFile::writeMembers(std::vector<WriteMember>& list, int flags)
{
    int errorCode = 0;
    archive = zip_open(path.c_str(), flags, &errorCode);
    if (!archive)
        return false;
    for (WriteMember& member : list)
    {
        zip_source_t* source = nullptr;
        if (member.task)
        {
            // libzip keeps a raw pointer to this state until the archive is closed or discarded.
            // Holding each one by unique_ptr keeps its address fixed while the vector grows, and
            // the list in pending keeps the task alive.
            sources.push_back(std::make_unique<TaskSource>());
            sources.back()->task = member.task.get();
            source = zip_source_function(archive, taskSourceCallback, sources.back().get());
        }
        else
            source = zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
        if (!source)
            return false;
        // ZIP_FL_OVERWRITE lets a member of a later pass replace one already in the file, and the
        // last of two with the same name in late wins. libzip owns the source only if the call
        // succeeds.
        if (zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0)
        {
            zip_source_free(source);
            return false;
        }
    }
    // Runs the tasks, in member order, through their sources.
    if (zip_close(archive) != 0)
        return false;
    // A successful zip_close has freed the archive, so the pointer is cleared to keep close from
    // discarding it again. After a failure it stays set and close discards it.
    archive = nullptr;
    return true;
}

tresult PackageFile::writeOut()
{
    // A zip of nothing is no package (libzip would remove the file instead of writing one).
    if (!writing || state != kOpen || pending.empty())
    {
        // A refused call still closes the package, even one that was open for reading.
        close();
        return kResultFailed;
    }
    state = kWritingOut;
    auto self = SharedPtr<PackageFile>(this); // a task may drop the last other reference
    bool ok = writeMembers(pending, ZIP_CREATE | ZIP_TRUNCATE);
    // Members that tasks wrote while the package was written out join it in a second pass, and
    // so on until no task adds one.
    while (ok && !late.empty())
    {
        // Moving the list out leaves late free to take new members while libzip reads the buffers
        // of this pass.
        std::vector<WriteMember> more = std::move(late);
        late.clear();
        ok = writeMembers(more, 0);
    }
    close();
    return ok ? kResultOk : kResultFailed;
}

void PackageFile::close()
{
    // The archive goes first, because its sources may still point into pending, late and sources.
    // The refused names are kept and can be read after closing.
    if (archive)
        zip_discard(archive); // a package being written leaves the file as it was
    archive = nullptr;
    pending.clear();
    late.clear();
    sources.clear();
    members.clear();
    memberIndex.clear();
    state = kClosed;
}

tresult OpenPackageFile(IPackageFile** package, const SystemUrl& url, int32 mode, const PackageLimits* limits,
                        char* reason, int32 reasonSize)
{
    if (!package)
        return kResultFailed;
    *package = nullptr;
    std::string path;
    if (!FileSystem::resolve(path, url))
    {
        copyReason(reason, reasonSize, "the URL names no file");
        return kResultFailed;
    }
    auto file = SharedPtr<PackageFile>::adopt(new PackageFile);
    if (mode == IPackageFile::kCreate)
        file->createForWriting(path);
    else
    {
        std::string why;
        // Only kExtract sets bad names aside; in other reading modes one such name refuses the
        // package. On failure the file object is released on return, and the caller's pointer
        // stays null.
        if (!file->openForReading(path, {}, limits ? *limits : PackageLimits(), why,
                                  mode == IPackageFile::kExtract))
        {
            copyReason(reason, reasonSize, why);
            return kResultFailed;
        }
    }
    *package = file.detach();
    return kResultOk;
}

tresult OpenPackageMemory(IPackageFile** package, const void* data, int64 size, const PackageLimits* limits,
                          char* reason, int32 reasonSize)
{
    if (!package)
        return kResultFailed;
    *package = nullptr;
    // Empty input must stop here, because openForReading takes an empty buffer to mean that it
    // should open the path.
    if (!data || size <= 0)
    {
        copyReason(reason, reasonSize, "no bytes");
        return kResultFailed;
    }
    auto file = SharedPtr<PackageFile>::adopt(new PackageFile);
    std::string why;
    // The package gets its own copy, so the caller may free its data as soon as this returns.
    std::vector<char> bytes(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    if (!file->openForReading(std::string(), std::move(bytes), limits ? *limits : PackageLimits(), why))
    {
        copyReason(reason, reasonSize, why);
        return kResultFailed;
    }
    *package = file.detach();
    return kResultOk;
}

} // namespace Zyk
