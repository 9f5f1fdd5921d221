// The stream a panel preset reads or writes its local file through: the file system's stream,
// which also tells where it lies (IFileLocation), so that a component saving itself into it
// can name the preset after its file ("preset_name", storePresetNameAttribute).
//
// Made for one store or restore on the main thread; closes the file with its last reference.
#pragma once

#include "framework/core/files/url.h"
#include "platform/base/istream.h"
#include "platform/base/refcounted.h"

namespace Zyk
{
class Attributes;
}

namespace Vantorin::Quillon
{

// A stream that knows the file it lies on.
struct IFileLocation : Zyk::IUnknown
{
    virtual const Zyk::Url& getFileLocation() const = 0;

    // {25B61BCB-9937-499D-90AF-B4A58F8BEA17}
    ZYK_DECLARE_IID(0x25B61BCB, 0x9937, 0x499D, 0x90, 0xAF, 0xB4, 0xA5, 0x8F, 0x8B, 0xEA, 0x17)
};

class KVPresetFileStream final : public Zyk::RefCounted<Zyk::IStream, IFileLocation>
{
public:
    // The file at location opened with the file system's mode (IFileSystem::kOpenModeRead);
    // null when it cannot be opened.
    static Zyk::SharedPtr<KVPresetFileStream> open(const Zyk::Url& location, Zyk::int32 mode);
    // A stream that writes into file (held) and names location as its file: a preset is written
    // beside its file first and takes its place once whole.
    static Zyk::SharedPtr<KVPresetFileStream> over(Zyk::IStream& file, const Zyk::Url& location);

    const Zyk::Url& getFileLocation() const override { return location; }

    Zyk::int32 read(void* buffer, Zyk::int32 size) override { return file->read(buffer, size); }
    Zyk::int32 write(const void* buffer, Zyk::int32 size) override { return file->write(buffer, size); }
    Zyk::int64 tell() override { return file->tell(); }
    bool isSeekable() override { return file->isSeekable(); }
    Zyk::int64 seek(Zyk::int64 offset, Zyk::int32 mode) override { return file->seek(offset, mode); }

private:
    Zyk::SharedPtr<Zyk::IStream> file;
    Zyk::Url location;

    KVPresetFileStream(Zyk::SharedPtr<Zyk::IStream> file, const Zyk::Url& location)
        : file(std::move(file)), location(location)
    {
    }
};

// When object is a stream that knows its file, the file's name without extension goes into
// attributes as the string "preset_name"; otherwise nothing changes.
void storePresetNameAttribute(Zyk::IUnknown* object, Zyk::Attributes& attributes);

} // namespace Vantorin::Quillon
