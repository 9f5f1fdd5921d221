/*
 * Turns a folder's exclusion document into two name lists and answers from them whether an entry
 * may pass. Control runs from forFolder, which opens the file, through loadFromStream, which sets
 * up the XML archive, to load, which sorts the applying items into the folder list or the file
 * list. After that matches only searches these lists. Conditions are looked up while loading, so a
 * later change to the condition table does not alter a filter already read.
 */
#include "framework/module/presets/filefilter.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "framework/core/archives/xmlarchive.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/text/stringdictionary.h"
#include "framework/core/text/stringlist.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyktext/variant.h"

#include <cstdio>

namespace Zyk
{

ZYK_DEFINE_CLASS(FileFilter, StorableObject)
ZYK_DEFINE_CLASS(FileFilter::Item, Object)
ZYK_DEFINE_CLASS(FileFilter::FileItem, FileFilter::Item)
ZYK_DEFINE_CLASS(FileFilter::FolderItem, FileFilter::Item)

namespace
{

constexpr const char* kNameKey = "name";
constexpr const char* kKeyKey = "key";
constexpr const char* kIncludeKey = "include";
constexpr const char* kExcludeKey = "exclude";

// A linear search; a null list counts as empty.
bool contains(const StringList* list, const String& name)
{
    if (!list)
        return false;
    for (int32 i = 0; i < list->count(); ++i)
        if (list->at(i).compare(name, false) == 0)
            return true;
    return false;
}

} // namespace

//------------------------------------------------------------------------------------------------
// FileFilter::Item
//------------------------------------------------------------------------------------------------

bool FileFilter::Item::applies(const String& value) const
{
    // The exclude test comes first and decides alone when it holds. With include "Pro" and no
    // exclude text, the value "pro" does not apply and "lite" does. An empty value equals an empty
    // exclude text, so that same item also applies while its condition has no value.
    return value.compare(exclude, false) == 0 || (!include.isEmpty() && value.compare(include, false) != 0);
}

bool FileFilter::Item::load(const Storage& storage)
{
    const Attributes& attributes = storage.getAttributes();
    name = attributes.getText(CString(kNameKey));
    key = attributes.getText(CString(kKeyKey));
    include = attributes.getText(CString(kIncludeKey));
    exclude = attributes.getText(CString(kExcludeKey));
    // No text is required, so an incomplete item does not fail the document.
    return true;
}

bool FileFilter::Item::save(const Storage& storage) const
{
    Attributes& attributes = storage.getAttributes();
    // The chain stops at the first attribute that is refused, so on false the ones before it may
    // already be set.
    return attributes.setAttribute(CString(kNameKey), Variant::held(name), 0) &&
           attributes.setAttribute(CString(kKeyKey), Variant::held(key), 0) &&
           attributes.setAttribute(CString(kIncludeKey), Variant::held(include), 0) &&
           attributes.setAttribute(CString(kExcludeKey), Variant::held(exclude), 0);
}

//------------------------------------------------------------------------------------------------
// FileFilter
//------------------------------------------------------------------------------------------------

FileFilter::FileFilter() = default;

FileFilter::FileFilter(const FileFilter& other)
    : StorableObject(other), excludedFolders(other.excludedFolders), excludedFiles(other.excludedFiles)
{
}

FileFilter::~FileFilter() = default;

StringDictionary& FileFilter::getConditions()
{
    // Never released: filters may be read until the module's very end.
    static StringDictionary* conditions = new StringDictionary;
    return *conditions;
}

SharedPtr<FileFilter> FileFilter::forFolder(const IUrl& folder, IFileSystem& fileSystem)
{
    auto filter = makeShared<FileFilter>();
    Url file(folder);
    file.descend(String(kFileName), IUrl::kFile);
    const NativeUrl native(file);
    // A folder without the file is no error: the filter goes back unloaded and without a message.
    if (!fileSystem.fileExists(native))
        return filter;
    // adopt takes over the reference that openStream returns, so the stream is released on every
    // way out.
    auto stream = SharedPtr<IStream>::adopt(fileSystem.openStream(native, IFileSystem::kOpenModeRead));
    if (stream && filter->loadFromStream(*stream))
        return filter;
    filter = makeShared<FileFilter>(); // what a damaged document gave counts for nothing
    String path;
    file.getNativePath(path);
    std::fprintf(stderr, "Preset scan: the file filter \"%s\" cannot be read; it excludes nothing\n",
                 path.toUtf8().c_str());
    return filter;
}

tresult FileFilter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IUrlFilter, iid, object)
    return StorableObject::queryInterface(iid, object);
}

bool FileFilter::matches(const IUrl* url) const
{
    if (!url || !isLoaded())
        return true;
    String name;
    url->getName(name, true);
    // Folders and files are looked up separately: an excluded folder "Old" does not exclude a file
    // named "Old". Any url that is not a folder counts as a file.
    return !contains(url->getType() == IUrl::kFolder ? excludedFolders.get() : excludedFiles.get(), name);
}

bool FileFilter::loadFromStream(IStream& stream)
{
    XmlArchive archive(stream, nullptr, CString());
    // The archive is given the address of this list, so the list has to live until loadObject
    // returns, and it is set before any object is read.
    ArchiveClassList items{&Item::kClass, &FileItem::kClass, &FolderItem::kClass};
    archive.setClassFilter(&items);
    return archive.loadObject(CString(kClass.getName()), *this);
}

bool FileFilter::load(const Storage& storage)
{
    // New lists instead of emptied ones: a copy of this filter shares the old lists and must keep
    // its content. From here on isLoaded is true, even if no item follows.
    excludedFolders = makeShared<StringList>();
    excludedFiles = makeShared<StringList>();
    const StringDictionary& conditions = getConditions();
    Attributes& attributes = storage.getAttributes();
    Variant value;
    // Each call takes one queued value out; the loop ends when none is left.
    while (attributes.unqueueAttribute(CString(""), value))
    {
        // An entry that is no item is passed over and the rest of the document still counts.
        Object* object = Object::castFrom(value.getObject());
        if (!object || !object->isKindOf(Item::kClass))
            continue;
        const auto& item = static_cast<const Item&>(*object);
        // The key may have no text object; it is then not looked up and the condition is empty.
        IString* key = item.key.getTextObject();
        const String condition(key ? conditions.lookupValue(*key) : nullptr);
        if (!item.applies(condition))
            continue;
        (object->isKindOf(FolderItem::kClass) ? excludedFolders : excludedFiles)->add(item.name);
    }
    return true;
}

} // namespace Zyk
