// The system library's IFileTypeRegistry. Internal; reached through GetFileTypeRegistry.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/ifiletyperegistry.h"

#include <deque>
#include <mutex>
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

private:
    // The texts behind an entry; a deque never moves what it holds, so handed-out pointers stay.
    struct Entry
    {
        std::string description, extension, mimeType;
        FileTypeInfo info;
    };

    std::mutex lock;
    std::deque<Entry> entries;

    FileTypeRegistry();
    const FileTypeInfo* findExtensionLocked(const char* extension);
    void add(const FileTypeInfo& type);
};

} // namespace Zyk
