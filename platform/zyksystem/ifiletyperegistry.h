// The file types the system knows: predefined ones (plain text, XML, JSON) and those that
// modules register (settings, presets). Process-wide and thread-safe; the caller does not
// release it.
#pragma once

#include "platform/zyksystem/ifilesystem.h"

namespace Zyk
{

// A file type; texts are UTF-8 and never null. The extension has no dot.
struct FileTypeInfo
{
    const char* description = "";
    const char* extension = "";
    const char* mimeType = "";
    uint32 macType = 0;
    uint32 macCreator = 0;
};

// Where types come from that no module registered: the desktop's shared MIME database, which
// the GTK back end reads. Called on any thread, without the registry's lock held.
struct IFileTypeSource
{
    // The description and MIME type (UTF-8, terminated) of files with the extension; false
    // when the desktop does not know it or the texts do not fit.
    virtual bool describeExtension(const char* extension, char* description, int32 descriptionSize,
                                   char* mimeType, int32 mimeTypeSize) = 0;

protected:
    ~IFileTypeSource() = default;
};

struct IFileTypeRegistry : IUnknown
{
    enum StandardKind : int32
    {
        kPlainText = 1,
        kXml = 2,
    };

    // Types handed out stay valid for the life of the process. Null when none is found.
    virtual const FileTypeInfo* getStandardType(int32 kind) = 0;
    // Extensions compare ignoring ASCII case. A registered type first; else the desktop's
    // (asked once per extension and kept).
    virtual const FileTypeInfo* findByExtension(const char* extension) = 0;
    virtual const FileTypeInfo* findByMimeType(const char* mimeType) = 0;
    // The type of the extension of the URL's last segment; null for folders.
    virtual const FileTypeInfo* findForUrl(const SystemUrl& url) = 0;
    // Copies the type in. kResultFalse, and nothing changes, when its extension is known
    // already; kResultFailed without an extension.
    virtual tresult registerFileType(const FileTypeInfo& type) = 0;
    // The desktop's types (not held; it lives as long as the process), null for none. A type
    // a module registers still comes first.
    virtual void setTypeSource(IFileTypeSource* source) = 0;

    // {C4D2A817-3F5E-4B90-A16C-8E0D7B2F9A53}
    ZYK_DECLARE_IID(0xC4D2A817, 0x3F5E, 0x4B90, 0xA1, 0x6C, 0x8E, 0x0D, 0x7B, 0x2F, 0x9A, 0x53)
};

} // namespace Zyk
