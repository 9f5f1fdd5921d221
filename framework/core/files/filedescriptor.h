// FileDescriptor: a file known by its name alone (a dragged file, a preset member), answering
// its title, file name and file type.
#pragma once

#include "framework/core/files/filetype.h"

namespace Zyk
{

struct IFileDescriptor : IUnknown
{
    // The name without its extension (a leading "." is not an extension); true when not empty.
    virtual bool getTitle(String& title) const = 0;
    virtual bool getFileName(String& name) const = 0;
    // The registered type of the extension (the extension alone when none is registered);
    // false, and type untouched, when the name has no extension.
    virtual bool getFileType(FileType& type) const = 0;
    // Not answered by files known only by name: false.
    virtual bool getFileDetails(void* details) const = 0;

    // {03834D15-8525-4FB8-84AB-1A4D2894F8C7}
    ZYK_DECLARE_IID(0x03834D15, 0x8525, 0x4FB8, 0x84, 0xAB, 0x1A, 0x4D, 0x28, 0x94, 0xF8, 0xC7)
};

class FileDescriptor : public Object, public IFileDescriptor
{
    ZYK_DECLARE_CLASS(FileDescriptor, Object)
public:
    explicit FileDescriptor(const String& fileName = String()) : fileName(fileName) {}
    FileDescriptor(const FileDescriptor& other) : Object(other), IFileDescriptor(), fileName(other.fileName)
    {
    }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    bool getTitle(String& title) const override;
    bool getFileName(String& name) const override;
    bool getFileType(FileType& type) const override;
    bool getFileDetails(void*) const override { return false; }

    Object* clone() const override { return new FileDescriptor(*this); }

private:
    String fileName;
};

} // namespace Zyk
