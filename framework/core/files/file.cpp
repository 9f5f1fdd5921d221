/*
 * Carries out file operations on the location held in url, turning it into a NativeUrl for each
 * call to the file system. A successful rename or move also updates url, so later calls follow the
 * file to its new place. Scripts reach the same operations by name through invokeMethod, and the
 * location itself through the "path" property.
 */
#include "framework/core/files/file.h"

#include "framework/core/files/nativeurl.h"
#include "platform/zyktext/variant.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(File, Object)

namespace
{

constexpr int32 kRemoveFlags = IFileSystem::kRemoveRecursive;

// The names must match those tested in invokeMethod; the null row ends the table.
const MethodDefinition kFileMethods[] = {{"exists", nullptr, "bool"},   {"remove", nullptr, "bool"},
                                         {"rename", "newName", "bool"}, {"moveTo", "dstPath", "bool"},
                                         {"copyTo", "dstPath", "bool"}, {nullptr, nullptr, nullptr}};
const PropertyDefinition kFileProperties[] = {{"path", VariantData::kObject, "Url"}, {nullptr, 0, nullptr}};

IUrl* urlOf(const Variant& value)
{
    UnknownPtr<IUrl> url(value.getObject());
    return url.get(); // the Variant keeps the object alive
}

} // namespace

ZYK_DEFINE_CLASS_METHODS(File, kFileMethods)
ZYK_DEFINE_CLASS_PROPERTIES(File, kFileProperties)

bool File::exists() const
{
    return GetFileSystem().fileExists(NativeUrl(url));
}

bool File::remove()
{
    // The type held in the URL picks the call, without asking the disk. The URL itself stays as it
    // was after the removal.
    NativeUrl target(url);
    if (url.getType() == IUrl::kFile)
        return GetFileSystem().removeFile(target, kRemoveFlags) == kResultOk;
    return GetFileSystem().removeFolder(target, kRemoveFlags) == kResultOk;
}

bool File::rename(const String& newName)
{
    // The file system takes the new name as UTF-8 text, and this buffer has to live until the call
    // returns.
    MutableCString name(newName, kEncodingUTF8);
    if (GetFileSystem().renameFile(NativeUrl(url), name.str(), 0) != kResultOk)
        return false;
    url.setName(newName, IUrl::kKeep);
    return true;
}

bool File::moveTo(const IUrl& destination)
{
    // The destination comes first and the source second, as in copyTo. Swapping them would move in
    // the wrong direction.
    if (GetFileSystem().moveFile(NativeUrl(destination), NativeUrl(url), 0) != kResultOk)
        return false;
    url.assign(destination);
    return true;
}

bool File::copyTo(const IUrl& destination) const
{
    return GetFileSystem().copyFile(NativeUrl(destination), NativeUrl(url), 0) == kResultOk;
}

bool File::getProperty(Variant& value, const CString& name)
{
    if (name != "path")
        return Object::getProperty(value, name);
    // Hands out a copy, so changing the returned URL does not redirect this file.
    auto copy = SharedPtr<Url>::adopt(new Url(url));
    value.setObjectShared(static_cast<IUrl*>(copy.get()));
    return true;
}

bool File::setProperty(const CString& name, const Variant& value)
{
    if (name != "path")
        return Object::setProperty(name, value);
    // A value without a URL in it clears the path instead of failing.
    if (IUrl* other = urlOf(value))
        url.assign(*other);
    else
        url.assign(Url::getEmpty());
    return true;
}

bool File::invokeMethod(Variant& result, IMessage& call)
{
    const CString& id = call.getID();
    bool done;
    if (id == "exists")
        done = exists();
    else if (id == "remove")
        done = remove();
    else if (id == "rename")
        done = rename(call.getArg(0).asString());
    else if (id == "moveTo" || id == "copyTo")
    {
        // An argument that is not a URL gives a false result, yet the call still counts as
        // handled. Only an unknown name is passed on to Object.
        IUrl* destination = urlOf(call.getArg(0));
        done = destination && (id == "moveTo" ? moveTo(*destination) : copyTo(*destination));
    }
    else
        return Object::invokeMethod(result, call);
    result.assignBool(done);
    return true;
}

} // namespace Zyk
