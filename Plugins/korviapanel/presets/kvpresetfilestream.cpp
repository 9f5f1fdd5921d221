/*
 * Builds the stream a preset is read or written through, either by opening the file or by wrapping
 * a stream that is already open, and names a preset after the location such a stream reports.
 */
#include "Plugins/korviapanel/presets/kvpresetfilestream.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/files/nativeurl.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

namespace
{
constexpr const char* kPresetNameAttribute = "preset_name";
}

SharedPtr<KVPresetFileStream> KVPresetFileStream::open(const Url& location, int32 mode)
{
    auto file = SharedPtr<IStream>::adopt(GetFileSystem().openStream(NativeUrl(location), mode));
    if (!file)
        return nullptr;
    return SharedPtr<KVPresetFileStream>::adopt(new KVPresetFileStream(std::move(file), location));
}

SharedPtr<KVPresetFileStream> KVPresetFileStream::over(IStream& file, const Url& location)
{
    // Takes a reference of its own, where open adopts the one it was given.
    return SharedPtr<KVPresetFileStream>::adopt(new KVPresetFileStream(SharedPtr<IStream>(&file), location));
}

void storePresetNameAttribute(IUnknown* object, Attributes& attributes)
{
    UnknownPtr<IFileLocation> file(object);
    if (!file)
        return;
    String name;
    // The false leaves the extension off, so "Hall.ext" is stored as "Hall".
    file->getFileLocation().getName(name, false);
    attributes.setAttribute(CString(kPresetNameAttribute), Variant::held(name), IAttributes::kShare);
}

} // namespace Vantorin::Quillon
