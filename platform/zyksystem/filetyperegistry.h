// The system library's IFileTypeRegistry. Internal; reached through GetFileTypeRegistry.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/ifiletyperegistry.h"

#include <deque>
#include <mutex>
#include <set>
#include <string>

namespace Zyk
{

class FileTypeRegistry final : public Uncounted<IFileTypeRegistry>
{
public:
    // Never destroyed: modules may still ask it while the process ends.
    static FileTypeRegistry& instance();

    const FileTypeInfo* getStandardType(int32 kind) override;
    const FileTypeInfo* findByExtension(const char* extension) override;
    const FileTypeInfo* findByMimeType(const char* mimeType) override;
    const FileTypeInfo* findForUrl(const SystemUrl& url) override;
    tresult registerFileType(const FileTypeInfo& type) override;
    void setTypeSource(IFileTypeSource* source) override;

    // Longer extensions are not asked of the desktop.
    static constexpr size_t kMaxSourceExtensionLength = 32;

private:
    // The texts behind an entry; a deque never moves what it holds, so handed-out pointers stay.
    struct Entry
    {
        std::string description, extension, mimeType;
        FileTypeInfo info;
    };

    std::mutex lock;
    std::deque<Entry> entries;
    // What the source answered, found and not found, apart from the registered types.
    std::deque<Entry> sourceEntries;
    std::set<std::string> unknownToSource;
    IFileTypeSource* source = nullptr;

    FileTypeRegistry();
    const FileTypeInfo* findExtensionLocked(const char* extension);
    static void add(std::deque<Entry>& list, const FileTypeInfo& type);
    const FileTypeInfo* askSource(const char* extension);
};

} // namespace Zyk
