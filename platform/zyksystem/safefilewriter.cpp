#include "platform/zyksystem/safefilewriter.h"

#include "platform/base/gccstringwarnings.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

namespace
{

// A name may hold 255 bytes; the temporary name adds a dot before and ".saving" after.
constexpr std::size_t kMaxNameBytes = 255;
constexpr char kTemporarySuffix[] = ".saving";
constexpr std::size_t kTemporaryMarkBytes = 1 + sizeof(kTemporarySuffix) - 1;

// The first bytes of a UTF-8 text, cut where a character begins.
std::string utf8Prefix(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes);
}

// The temporary file's name for a target name (UTF-8): hidden, and short enough for a file
// system's 255 bytes.
ZYK_BEGIN_GCC12_STRING_BUILDING
std::string temporaryName(const std::string& targetName)
{
    return "." + utf8Prefix(targetName, kMaxNameBytes - kTemporaryMarkBytes) + kTemporarySuffix;
}
ZYK_END_GCC12_STRING_BUILDING

} // namespace

// The temporary file's stream: remembers a write that the file system took only in part, which
// writers that do not look at the count (archives, text writers) would otherwise pass over.
class SafeFileWriter::GuardedStream final : public RefCounted<IStream>
{
public:
    explicit GuardedStream(SharedPtr<IStream> file) : file(std::move(file)) {}

    // After commit or discard the stream is closed: a holder that kept it reads and writes nothing.
    int32 read(void* buffer, int32 size) override { return file ? file->read(buffer, size) : 0; }
    int32 write(const void* buffer, int32 size) override
    {
        const int32 written = file ? file->write(buffer, size) : -1;
        if (written != size)
            failed = true;
        return written;
    }
    int64 tell() override { return file ? file->tell() : 0; }
    bool isSeekable() override { return file && file->isSeekable(); }
    int64 seek(int64 offset, int32 mode) override { return file ? file->seek(offset, mode) : 0; }

    bool hasFailed() const { return failed; }
    // Hands what was written to the disk; false for a file system whose streams cannot.
    bool sync()
    {
        UnknownPtr<IFileStream> synced(file ? file.get() : nullptr);
        return synced && synced->sync() == kResultOk;
    }
    void close() { file = nullptr; }

private:
    SharedPtr<IStream> file;
    bool failed = false;
};

SafeFileWriter::SafeFileWriter(const SystemUrl& target) : SafeFileWriter(target, GetFileSystem()) {}

SafeFileWriter::SafeFileWriter(const SystemUrl& target, IFileSystem& fileSystem)
    : files(fileSystem), protocol(target.protocol ? target.protocol : ""),
      host(target.host ? target.host : "")
{
    const std::string path = target.path ? target.path : "";
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

SafeFileWriter::~SafeFileWriter()
{
    discard();
}

SystemUrl SafeFileWriter::temporaryUrl() const
{
    return SystemUrl{protocol.c_str(), host.c_str(), temporaryPath.c_str(), SystemUrl::kFile};
}

IStream* SafeFileWriter::getStream()
{
    if (opened)
        return stream.get();
    opened = true;
    if (name.empty())
        return nullptr;
    temporaryPath = folder + temporaryName(name);
    if (auto file = SharedPtr<IStream>::adopt(files.openStream(temporaryUrl(), IFileSystem::kOpenModeCreate)))
        stream = makeShared<GuardedStream>(std::move(file));
    else
        temporaryPath.clear(); // nothing of ours is there to remove
    return stream.get();
}

bool SafeFileWriter::commit()
{
    if (!stream)
        return false;
    const bool whole = !stream->hasFailed() && stream->sync();
    stream->close(); // the file is closed before it is renamed or removed
    stream = nullptr;
    if (whole && files.renameFile(temporaryUrl(), name.c_str(), IFileSystem::kReplaceExisting) == kResultOk)
    {
        temporaryPath.clear();
        return true;
    }
    discard();
    return false;
}

void SafeFileWriter::discard()
{
    if (stream)
    {
        stream->close();
        stream = nullptr;
    }
    if (!temporaryPath.empty())
        files.removeFile(temporaryUrl(), 0);
    temporaryPath.clear();
}

} // namespace Zyk
