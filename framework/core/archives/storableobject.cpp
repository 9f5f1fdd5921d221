/*
 * Script calls enter at invokeMethod, which takes a URL from the argument and runs saveToFile or
 * loadFromFile. These open the stream and pass it to the virtual saveToStream or loadFromStream,
 * which by default use the XML archive. A failure at any step comes back as false, and reaches a
 * script as 0.
 */
#include "framework/core/archives/storableobject.h"

#include "framework/core/archives/xmlarchive.h"
#include "framework/core/files/filetype.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/safefilewriter.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_FULL(StorableObject, Object, nullptr, nullptr, true)

namespace
{

// The row of nulls ends the table, so new methods go before it; invokeMethod compares the same
// names.
const MethodDefinition kStorableMethods[] = {
    {"saveToFile", "path", "bool"}, {"loadFromFile", "path", "bool"}, {nullptr, nullptr, nullptr}};

SharedPtr<IStream> openFile(const IUrl& url, int32 mode)
{
    return SharedPtr<IStream>::adopt(GetFileSystem().openStream(NativeUrl(url), mode));
}

} // namespace

ZYK_DEFINE_CLASS_METHODS(StorableObject, kStorableMethods)

bool StorableObject::getFormat(FileType& format) const
{
    format = FileType::getStandardType(FileType::kXml);
    return true;
}

bool StorableObject::saveToStream(IStream& stream) const
{
    return saveToXmlStream(*this, stream, 0);
}

bool StorableObject::loadFromStream(IStream& stream)
{
    return loadFromXmlStream(*this, stream, 0);
}

bool StorableObject::saveToFile(const IUrl& url) const
{
    // A file that is there keeps its content until the new one is whole.
    SafeFileWriter file{NativeUrl(url)};
    IStream* stream = file.getStream();
    // The chain reaches commit only after saveToStream has succeeded, so a failed save does not
    // replace the old file.
    return stream && saveToStream(*stream) && file.commit();
}

bool StorableObject::loadFromFile(const IUrl& url)
{
    SharedPtr<IStream> stream = openFile(url, IFileSystem::kOpenModeRead);
    return stream && loadFromStream(*stream);
}

tresult StorableObject::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IStorable, iid, object)
    return Object::queryInterface(iid, object);
}

bool StorableObject::invokeMethod(Variant& result, IMessage& call)
{
    const CString& id = call.getID();
    if (id != "saveToFile" && id != "loadFromFile")
        return Object::invokeMethod(result, call);
    UnknownPtr<IUrl> url(call.getArg(0).getObject());
    bool done = url && (id == "saveToFile" ? saveToFile(*url.get()) : loadFromFile(*url.get()));
    result = Variant(done ? 1 : 0);
    // True means the call was handled, even when the result is 0.
    return true;
}

} // namespace Zyk
