/*
 * Answers which file type belongs to an extension, a MIME type or a URL, from two lists:
 * registered types, which begin with a predefined set, and types a source has described. An
 * extension lookup tries the registered types first and then the source, whose answers, found or
 * not, are remembered. One mutex guards the lists and the remembered misses, but is released while
 * the source is called. Callers receive pointers into the lists, so entries are only ever
 * appended.
 */
#include "platform/zyksystem/filetyperegistry.h"

#include "platform/zyksystem/zyksystem.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace Zyk
{

namespace
{

const FileTypeInfo kPredefinedTypes[] = {
    {"Text File", "txt", "text/plain", 0, 0},
    {"XML File", "xml", "text/xml", 0, 0},
    {"JSON File", "json", "application/json", 0, 0},
};

} // namespace

FileTypeRegistry::FileTypeRegistry()
{
    for (const FileTypeInfo& type : kPredefinedTypes)
        add(entries, type);
}

FileTypeRegistry& FileTypeRegistry::instance()
{
    static FileTypeRegistry* registry = new FileTypeRegistry;
    return *registry;
}

void FileTypeRegistry::add(std::deque<Entry>& list, const FileTypeInfo& type)
{
    // The entry takes its place in the list before its texts are filled, because info points into
    // those strings. A short string may keep its characters inside the object, so moving a filled
    // entry would leave the pointers dangling.
    Entry& entry = list.emplace_back();
    entry.description = type.description ? type.description : "";
    entry.extension = type.extension ? type.extension : "";
    entry.mimeType = type.mimeType ? type.mimeType : "";
    entry.info = {entry.description.c_str(), entry.extension.c_str(), entry.mimeType.c_str(), type.macType,
                  type.macCreator};
}

const FileTypeInfo* FileTypeRegistry::getStandardType(int32 kind)
{
    switch (kind)
    {
    // The constructor adds the predefined types first and registerFileType refuses a taken
    // extension, so this finds the predefined entry.
    case kPlainText:
        return findByExtension("txt");
    case kXml:
        return findByExtension("xml");
    default:
        return nullptr;
    }
}

// The caller holds the lock, which is not recursive and so cannot be taken again here. Case is
// ignored: "TXT" finds "txt".
const FileTypeInfo* FileTypeRegistry::findExtensionLocked(const char* extension)
{
    if (!extension || !*extension)
        return nullptr;
    for (const Entry& entry : entries)
        if (strcasecmp(entry.extension.c_str(), extension) == 0)
            return &entry.info;
    return nullptr;
}

const FileTypeInfo* FileTypeRegistry::findByExtension(const char* extension)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (const FileTypeInfo* found = findExtensionLocked(extension))
            return found;
    }
    return askSource(extension);
}

const FileTypeInfo* FileTypeRegistry::askSource(const char* extension)
{
    if (!extension || !*extension || std::strlen(extension) > kMaxSourceExtensionLength ||
        std::strchr(extension, '/'))
        return nullptr;
    // Lower case lets "PNG" and "png" share one remembered answer, and makes the exact comparisons
    // below enough.
    std::string key(extension);
    for (char& each : key)
        each = char(std::tolower(static_cast<unsigned char>(each)));
    IFileTypeSource* asked = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const Entry& entry : sourceEntries)
            if (entry.extension == key)
                return &entry.info;
        if (unknownToSource.count(key))
            return nullptr;
        asked = source;
    }
    if (!asked)
        return nullptr;
    // The desktop is asked without the lock: it is foreign code.
    char description[256] = {};
    char mimeType[256] = {};
    const bool known = asked->describeExtension(key.c_str(), description, int32(sizeof(description)),
                                                mimeType, int32(sizeof(mimeType)));
    std::lock_guard<std::mutex> guard(lock);
    // Another thread may have added the same extension while the lock was free. Its entry is
    // returned, so the list gets no duplicate and both callers see one pointer.
    for (const Entry& entry : sourceEntries)
        if (entry.extension == key)
            return &entry.info;
    if (!known)
    {
        unknownToSource.insert(key);
        return nullptr;
    }
    add(sourceEntries, {description, key.c_str(), mimeType, 0, 0});
    return &sourceEntries.back().info;
}

void FileTypeRegistry::setTypeSource(IFileTypeSource* newSource)
{
    std::lock_guard<std::mutex> guard(lock);
    // What an earlier source answered stays: its types may have been handed out.
    source = newSource;
    // A new source may know what the earlier one did not, so those extensions are asked again.
    unknownToSource.clear();
}

const FileTypeInfo* FileTypeRegistry::findByMimeType(const char* mimeType)
{
    if (!mimeType || !*mimeType)
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    // Registered types win over described ones. The source itself is not asked, so its types are
    // found only after an extension lookup has brought them in.
    for (const std::deque<Entry>* list : {&entries, &sourceEntries})
        for (const Entry& entry : *list)
            if (strcasecmp(entry.mimeType.c_str(), mimeType) == 0)
                return &entry.info;
    return nullptr;
}

const FileTypeInfo* FileTypeRegistry::findForUrl(const SystemUrl& url)
{
    if (url.type == SystemUrl::kFolder || !url.path)
        return nullptr;
    // The folder part is cut off first, so the dot in "/a.b/readme" does not count. "x.tar.gz"
    // yields "gz", and "x." yields an empty extension, which finds nothing.
    const char* name = std::strrchr(url.path, '/');
    name = name ? name + 1 : url.path;
    const char* dot = std::strrchr(name, '.');
    return dot ? findByExtension(dot + 1) : nullptr;
}

tresult FileTypeRegistry::registerFileType(const FileTypeInfo& type)
{
    if (!type.extension || !*type.extension)
        return kResultFailed;
    std::lock_guard<std::mutex> guard(lock);
    // Only registered types block a new one. An extension the source has already described can
    // still be registered, and findByExtension then prefers the registered type.
    if (findExtensionLocked(type.extension))
        return kResultFalse;
    add(entries, type);
    return kResultOk;
}

IFileTypeRegistry& GetFileTypeRegistry()
{
    return FileTypeRegistry::instance();
}

} // namespace Zyk
