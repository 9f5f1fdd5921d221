// PresetFile: a preset kept in a package file, the single-preset package: the member
// "metainfo.xml" (its meta information, a PackageInfo) and one data member that the target's
// IStorable writes and reads, named by "Preset:DataFile" ("data." and the extension of the
// target's storage format, "bin" when it names none). The package is opened, used and closed
// within each operation; the meta information is read on first use and kept.
//
// The data member a file names is outside text: it is read only when it is a confined member
// name of the package, so no "Preset:DataFile" reaches beyond the package's own members.
//
// A progress object, when one is attached, is told of the work while the package is written
// or read; a copy of the preset takes over the progress object of the one it copies.
//
// Reference counted; one thread at a time, the caller's. Failures answer false.
#pragma once

#include "framework/core/files/url.h"
#include "framework/module/presets/packageinfo.h"
#include "framework/module/presets/preset.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{

class ArchiveHandler;
struct IProgressNotify;
struct IStorable;
struct IStream;

class PresetFile : public Preset
{
    ZYK_DECLARE_CLASS(PresetFile, Preset)

public:
    static constexpr const char* kMimeType = "application/x-vantorin-preset";

    PresetFile();
    // metaInfo (shared, may be null): the preset's meta information, whose title names the
    // preset; without one the name is the file's name without its extension and the meta
    // information is read from the file on first use.
    explicit PresetFile(const IUrl& url, PackageInfo* metaInfo = nullptr);
    PresetFile(const PresetFile& other);
    ~PresetFile() override;

    Object* clone() const override { return new PresetFile(*this); }

    void setProgress(IProgressNotify* progress);
    IProgressNotify* getProgress() const { return progress.get(); }

    // The MIME type of the package kind.
    virtual CString getMimeType() const { return kMimeType; }
    // The meta information, read from the file on first use (an empty list when the package
    // cannot be opened); never null.
    PackageInfo* getMetaInfo() override;
    // Queues the data member(s) of the target on the package being written.
    virtual bool writeData(ArchiveHandler& package, IUnknown* target);
    // Loads the target from the data member(s) of the package being read.
    virtual bool readData(ArchiveHandler& package, IUnknown* target);

    // True without a location.
    bool isReadOnly() const override;
    bool getUrl(Url& location) const override;
    bool store(IUnknown* target) override;
    bool restore(IUnknown* target) override;
    // The description form: a binary attribute archive stored under the class name.
    bool storeAttributes(IPresetDataItem& item) override;
    bool restoreAttributes(IPresetDataItem& item) override;

    // Whether a member path from a file may be opened: a confined member name.
    static bool isConfinedMember(const String& path);
    // The extension of the target's storage format, "bin" when it names none; format gets the
    // format (empty when none).
    static String getDataExtension(IStorable& target, FileType& format);

    // The package at the preset's location opened for reading, or null.
    SharedPtr<IPackageFile> openForReading() const;

protected:
    SharedPtr<PackageInfo> metaInfo;

    const Url& getLocation() const { return url; }
    // Lets the title follow the file name (see the preset objects' title rule).
    void syncTitle();
    // What else a kind reads with its meta information on first use.
    virtual void loadExtras(ArchiveHandler&) {}
    virtual bool writeDescription(IStream& stream);
    virtual bool readDescription(IStream& stream);

private:
    SharedPtr<IProgressNotify> progress;
    Url url;

    void refreshWriterKeys();
};

} // namespace Zyk
