// FileType: the plain record of a file type (description, extension, MIME type and the two
// four-character codes of the old Mac file system) that URLs, file descriptors, settings and
// presets carry; Boxed::FileType keeps one where only objects fit. The types the system knows
// come from the system library's file-type registry.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

struct FileTypeInfo;

class FileType
{
public:
    enum StandardKind : int32
    {
        kPlainText = 1,
        kXml = 2,
    };

    FileType() = default;
    FileType(const String& description, const String& extension, const String& mimeType, uint32 macType = 0,
             uint32 macCreator = 0);
    // From the system library's record (UTF-8 texts).
    explicit FileType(const FileTypeInfo& info);

    // A predefined type of the registry; empty for an unknown kind.
    static FileType getStandardType(int32 kind);
    // The shared empty type.
    static const FileType& getEmpty();

    const String& getDescription() const { return description; }
    const String& getExtension() const { return extension; }
    const String& getMimeType() const { return mimeType; }
    uint32 getMacType() const { return macType; }
    uint32 getMacCreator() const { return macCreator; }
    void setDescription(const String& text) { description = text; }
    void setExtension(const String& text) { extension = text; }
    void setMimeType(const String& text) { mimeType = text; }
    void setMacType(uint32 code) { macType = code; }
    void setMacCreator(uint32 code) { macCreator = code; }

    void clear();
    // An extension, a MIME type or a Mac type makes a type valid; a description alone does not.
    bool isValid() const;
    // Equal extensions, ignoring case.
    bool operator==(const FileType& other) const;
    bool operator!=(const FileType& other) const { return !(*this == other); }

private:
    String description;
    String extension;
    String mimeType;
    uint32 macType = 0;
    uint32 macCreator = 0;
};

namespace Boxed
{

// A FileType as an object; persistent name "FileType". Its text form is the description.
class FileType : public Object
{
    ZYK_DECLARE_CLASS(FileType, Object)
public:
    FileType() = default;
    explicit FileType(const ::Zyk::FileType& value) : value(value) {}

    const ::Zyk::FileType& get() const { return value; }
    void set(const ::Zyk::FileType& newValue) { value = newValue; }

    Object* clone() const override { return new FileType(*this); }
    bool equals(const Object& other) const override;
    bool toString(::Zyk::String& text, int32 flags) const override;
    // The hash of the extension in lower case, top bit cleared.
    int32 getHashCode(int32 size) const override;
    // "description", "extension", "mimeType" (each when not empty), "macType" and
    // "macCreator" (each when not 0).
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

private:
    ::Zyk::FileType value;
};

} // namespace Boxed

} // namespace Zyk
