// FileFilter: the exclusions of one folder, read from the file "filefilter.xml" in it, which
// the preset scanner consults before it takes an entry of that folder. The document holds
// items, each a sub-folder name (FileFilter::FolderItem) or a file name (FileFilter::FileItem);
// an item counts or not by a named condition: it applies when the condition's value equals its
// "exclude" text, or differs from a non-empty "include" text (case ignored). Names match whole
// and without regard to case; there are no wildcards.
//
// A folder without the file, or with one that cannot be read, excludes nothing; an unreadable
// file is named on the error output, so that a user who wrote one learns why it does nothing.
// The conditions are a module-wide table that nothing fills here, so every key reads as empty.
//
// One thread at a time (the scan's).
#pragma once

#include "framework/core/archives/storableobject.h"
#include "framework/module/urlfilter.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class StringDictionary;
class StringList;
struct IFileSystem;

class FileFilter : public StorableObject, public IUrlFilter
{
    ZYK_DECLARE_CLASS(FileFilter, StorableObject)

public:
    static constexpr const char* kFileName = "filefilter.xml";

    class Item : public Object
    {
        ZYK_DECLARE_CLASS(Item, Object)

    public:
        Item() = default;
        Item(const Item& other) = default;

        String name;
        String key; // of the condition
        String include;
        String exclude;

        // With the condition's value.
        bool applies(const String& value) const;

        Object* clone() const override { return new Item(*this); }
        bool load(const Storage& storage) override;
        bool save(const Storage& storage) const override;
    };
    class FileItem : public Item
    {
        ZYK_DECLARE_CLASS(FileItem, Item)
    public:
        Object* clone() const override { return new FileItem(*this); }
    };
    class FolderItem : public Item
    {
        ZYK_DECLARE_CLASS(FolderItem, Item)
    public:
        Object* clone() const override { return new FolderItem(*this); }
    };

    FileFilter();
    // Shares the other's lists.
    FileFilter(const FileFilter& other);
    ~FileFilter() override;
    FileFilter& operator=(const FileFilter&) = delete;

    // The filter of the folder's "filefilter.xml", read through the file system.
    static SharedPtr<FileFilter> forFolder(const IUrl& folder, IFileSystem& fileSystem);
    // The module's condition table, made on first use.
    static StringDictionary& getConditions();

    // Whether the filter was read (a filter that was not excludes nothing).
    bool isLoaded() const { return excludedFolders != nullptr; }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(StorableObject)

    // IUrlFilter: false for a folder whose name, or a file whose name with extension, is
    // excluded; true for everything else and for null.
    bool matches(const IUrl* url) const override;

    Object* clone() const override { return new FileFilter(*this); }
    // Only items: the document comes from a user's folder.
    bool loadFromStream(IStream& stream) override;
    bool load(const Storage& storage) override;

private:
    SharedPtr<StringList> excludedFolders;
    SharedPtr<StringList> excludedFiles;
};

} // namespace Zyk
