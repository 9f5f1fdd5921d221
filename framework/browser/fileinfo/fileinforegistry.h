// The registry that picks the file information component for an item: the factories that
// modules add (the preset factory among them) are asked in the order they were added, a
// local-only factory only for items of this computer; without an answer a volume's root gets a
// VolumeInfoComponent, a mounted package's root a PackageVolumeInfo and anything else a
// StandardFileInfo.
//
// One registry per module, made on first use and owned by the module's kernel; it owns its
// factories. Main thread only.
#pragma once

#include "framework/browser/fileinfo/ifileinfo.h"
#include "framework/core/objects/object.h"
#include "platform/base/sharedptr.h"

#include <vector>

namespace Zyk
{

class FileInfoFactory : public Object, public IFileInfoFactory
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    // Asked only for items of this computer (native paths).
    bool isLocalOnly() const { return localOnly; }
    void setLocalOnly(bool state) { localOnly = state; }

private:
    bool localOnly = true;
};

class FileInfoRegistry : public Object, public IFileInfoFactory
{
public:
    static FileInfoRegistry& instance();

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return nullptr; }

    // Takes over the caller's reference.
    void addFactory(FileInfoFactory* factory);
    // Never null for a URL that is not empty.
    IFileInfo* createFileInfo(const IUrl& url) override;

private:
    std::vector<SharedPtr<FileInfoFactory>> factories;
};

} // namespace Zyk
