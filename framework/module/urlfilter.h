// URL filters decide which files a file dialog, a browser or a preset scan takes.
// UrlFilter accepts everything; FileTypeFilter accepts folders (unless told not to) and files
// of the file types it has collected. Filters are reference counted and used on one thread at
// a time.
#pragma once

#include "framework/core/files/filetype.h"
#include "framework/core/objects/unknown.h"

#include <vector>

namespace Zyk
{

struct IUrl;

struct IUrlFilter : IUnknown
{
    virtual bool matches(const IUrl* url) const = 0;

    // {E87EEFD2-E062-4CE5-9883-C1A26EEAE43D}
    ZYK_DECLARE_IID(0xE87EEFD2, 0xE062, 0x4CE5, 0x98, 0x83, 0xC1, 0xA2, 0x6E, 0xEA, 0xE4, 0x3D)
};

struct IFileTypeCollector : IUnknown
{
    // False when the type could not be kept.
    virtual bool addFileType(const FileType& fileType) = 0;

    // {A8EE982E-A4BA-4683-A847-B43A18A9D26A}
    ZYK_DECLARE_IID(0xA8EE982E, 0xA4BA, 0x4683, 0xA8, 0x47, 0xB4, 0x3A, 0x18, 0xA9, 0xD2, 0x6A)
};

class UrlFilter : public Unknown, public IUrlFilter
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    // Every URL, null included.
    bool matches(const IUrl*) const override { return true; }
};

class FileTypeFilter : public UrlFilter, public IFileTypeCollector
{
public:
    FileTypeFilter() = default;

    void setAcceptFolders(bool accept) { acceptFolders = accept; }
    bool isAcceptingFolders() const { return acceptFolders; }
    const std::vector<FileType>& getFileTypes() const { return fileTypes; }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(UrlFilter)

    // A folder when folders are accepted; a file whose type has the extension of a collected
    // type, ignoring case. Null matches nothing.
    bool matches(const IUrl* url) const override;
    // Keeps a copy; the same type twice is kept twice.
    bool addFileType(const FileType& fileType) override;

private:
    bool acceptFolders = true;
    std::vector<FileType> fileTypes;
};

} // namespace Zyk
