/*
 * Turns a device's listing into entries, one per call, and maps a listed name to a local file.
 * Each read takes one object out of the listing, so a caller loops until the result is false. The
 * name test runs before the join, so a name with a separator never reaches it.
 */
#include "componenttree/files/remotefileentry.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/files/url.h"

namespace Vantorin::QX
{

bool readRemoteFileEntry(Zyk::Attributes& listing, RemoteFileEntry& entry)
{
    Zyk::SharedPtr<Zyk::Object> next = listing.unqueueObject("files", Zyk::Attributes::kClass);
    auto* file = static_cast<Zyk::Attributes*>(next.get());
    if (!file)
        return false;
    // Clears an entry reused from an earlier call: size and isFolder are written below only when
    // the object has them.
    entry = RemoteFileEntry();
    file->getString("name", entry.name);
    file->getString("title", entry.title);
    Zyk::Variant value;
    if (file->getAttribute(value, "size"))
        entry.size = value.asInt64();
    if (file->getAttribute(value, "dir"))
        entry.isFolder = value.asInt64() != 0;
    return true;
}

bool isPlainRemoteName(const Zyk::String& name)
{
    if (name.isEmpty() || name == Zyk::String(".") || name == Zyk::String(".."))
        return false;
    for (Zyk::int32 i = 0; i < name.length(); i++)
    {
        Zyk::uchar16 c = name.charAt(i);
        if (c == u'/' || c == u'\\' || c == 0)
            return false;
    }
    return true;
}

bool makeLocalUrlForListedName(Zyk::Url& local, const Zyk::IUrl& folder, const Zyk::String& name)
{
    if (!isPlainRemoteName(name))
        return false;
    // One plain segment cannot climb; the confined join checks it once more.
    return local.resolveConfined(folder, name, Zyk::IUrl::kFile);
}

} // namespace Vantorin::QX
