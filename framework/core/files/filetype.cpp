/*
 * Builds, compares and clears the plain file-type record, and wraps it as an object that can be
 * hashed, saved and loaded. Records of the system library are converted from UTF-8 on the way in.
 * Equality and hash both rest on the extension without regard to case, so a change to one needs
 * the same change in the other. Saving skips empty fields.
 */
#include "framework/core/files/filetype.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

FileType::FileType(const String& description, const String& extension, const String& mimeType, uint32 macType,
                   uint32 macCreator)
    : description(description), extension(extension), mimeType(mimeType), macType(macType),
      macCreator(macCreator)
{
}

FileType::FileType(const FileTypeInfo& info)
    : description(String::fromUTF8(info.description)), extension(String::fromUTF8(info.extension)),
      mimeType(String::fromUTF8(info.mimeType)), macType(info.macType), macCreator(info.macCreator)
{
}

FileType FileType::getStandardType(int32 kind)
{
    const FileTypeInfo* info = GetFileTypeRegistry().getStandardType(kind);
    return info ? FileType(*info) : FileType();
}

const FileType& FileType::getEmpty()
{
    static const FileType empty;
    return empty;
}

void FileType::clear()
{
    // On this String class empty() erases the text, while isEmpty() asks about it.
    description.empty();
    extension.empty();
    mimeType.empty();
    macType = 0;
    macCreator = 0;
}

bool FileType::isValid() const
{
    return !extension.isEmpty() || !mimeType.isEmpty() || macType != 0;
}

bool FileType::operator==(const FileType& other) const
{
    // Only the extension counts, so two types without one are equal even when their MIME types
    // differ.
    return extension.compare(other.extension, false) == 0;
}

namespace Boxed
{

ZYK_DEFINE_CLASS_PERSISTENT(Boxed::FileType, Object, "FileType")

bool FileType::equals(const Object& other) const
{
    if (other.isClass(kClass))
        return value == static_cast<const FileType&>(other).value;
    return Object::equals(other);
}

bool FileType::toString(::Zyk::String& text, int32) const
{
    text = value.getDescription();
    return true;
}

int32 FileType::getHashCode(int32 size) const
{
    // A table without slots would make the modulo below divide by zero.
    if (size <= 0)
        return 0;
    // Types are equal when their extensions are equal in any case, so the hash ignores case too.
    ::Zyk::String extension = value.getExtension();
    extension.toLowercase();
    uint32 hash = Hash(0, extension.getChars(), extension.length() * int32(sizeof(uchar16)));
    // Masking the top bit keeps the result from being negative: a hash of 0x80000005 with size 10
    // becomes 5, slot 5.
    return int32((hash & 0x7FFFFFFF) % uint32(size));
}

bool FileType::save(const Storage& storage) const
{
    Attributes& attributes = storage.getAttributes();
    bool ok = true;
    auto text = [&](const char* id, const ::Zyk::String& value)
    {
        // The call stands before "&& ok", so the remaining attributes are still written after one
        // has failed.
        if (!value.isEmpty())
            ok = attributes.setAttribute(id, ::Zyk::Variant(value), 0) && ok;
    };
    auto code = [&](const char* id, uint32 value)
    {
        if (value != 0)
            ok = attributes.setInt64(id, int64(value)) && ok;
    };
    text("description", value.getDescription());
    text("extension", value.getExtension());
    text("mimeType", value.getMimeType());
    code("macType", value.getMacType());
    code("macCreator", value.getMacCreator());
    return ok;
}

bool FileType::load(const Storage& storage)
{
    const Attributes& attributes = storage.getAttributes();
    value.setDescription(attributes.getText("description"));
    value.setExtension(attributes.getText("extension"));
    value.setMimeType(attributes.getText("mimeType"));
    // The codes were widened to 64 bits when saved, so narrowing them here gives back the same 32
    // bits.
    value.setMacType(uint32(attributes.getInt64("macType")));
    value.setMacCreator(uint32(attributes.getInt64("macCreator")));
    return true;
}

} // namespace Boxed

} // namespace Zyk
