// PresetCollection: a multi-part preset package, for targets that store themselves as several
// parts (IMultiPresetTarget). Its members: "metainfo.xml" as for PresetFile, "presetparts.xml"
// (the PresetPartList) and one data member per part, by default below "Data/", made unique
// within the package. The target stores into and restores from the parts through the
// collection's IMultiPreset while a store or restore is under way.
//
// SubPreset is one part as a preset: a read-only preset named after the part's title, whose
// url is the collection's with the parameter "preset" set to the part's index.
//
// The part list comes from a file: before a target gets any part, every part's data member
// must be a confined member name of the package, or the restore fails and the target is not
// touched.
//
// Reference counted; one thread at a time, the caller's.
#pragma once

#include "framework/module/presets/objectpresetcollection.h"
#include "framework/module/presets/presetfile.h"
#include "framework/module/presets/presetpart.h"

namespace Zyk
{

class PresetCollection : public PresetFile, public IMultiPreset
{
    ZYK_DECLARE_CLASS(PresetCollection, PresetFile)

public:
    static constexpr const char* kMimeType = "application/x-vantorin-multipreset";
    static constexpr const char* kPresetParameter = "preset";

    PresetCollection() = default;
    explicit PresetCollection(const IUrl& url, PackageInfo* metaInfo = nullptr);
    PresetCollection(const PresetCollection& other);

    Object* clone() const override { return new PresetCollection(*this); }
    // Answers IMultiPreset, then PresetFile's interfaces.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(PresetFile)

    CString getMimeType() const override { return kMimeType; }
    bool writeData(ArchiveHandler& package, IUnknown* target) override;
    bool readData(ArchiveHandler& package, IUnknown* target) override;

    // The part list, read with the meta information; created empty when there is none.
    PresetPartList& getPartList();
    // The package being written or read, or null outside a store or restore.
    ArchiveHandler* getCurrentPackage() const { return currentPackage; }
    // The collection's url with "preset" set to the part's index.
    void getPartUrl(Url& url, const PresetPart* part) const;

    // IMultiPreset
    int32 countParts() override;
    IUnknown* getReserved() override { return nullptr; }
    IPreset* getPart(int32 index) override;
    // Only while a store is under way; else null.
    IPreset* addPart(const IAttributes& metaInfo) override;
    // Reading (mode without 0x01 and 0x10): the member, during a transfer from its package,
    // else a copy in memory. Writing: during a store only, a memory stream that becomes the
    // member when the package is written out.
    IStream* openPartStream(const String& path, int32 mode) override;

protected:
    void loadExtras(ArchiveHandler& package) override;
    bool writeDescription(IStream& stream) override;
    bool readDescription(IStream& stream) override;

private:
    SharedPtr<PresetPartList> parts;
    ArchiveHandler* currentPackage = nullptr;

    bool loadPartList(ArchiveHandler& package);
};

class SubPreset : public Preset
{
public:
    // part: one of the collection's parts. Held with a reference, so that a part handed out
    // stays valid when a later store or load replaces the collection's part list.
    SubPreset(PresetCollection& collection, PresetPart& part);

    Object* clone() const override { return new SubPreset(*this); }

    IAttributes* getMetaInfo() override;
    bool getUrl(Url& url) const override;
    // Only during a store of the collection: queues the target's data as the part's member.
    bool store(IUnknown* target) override;
    // During a restore of the collection from its package, else from the package opened for
    // this part alone.
    bool restore(IUnknown* target) override;

private:
    SharedPtr<PresetCollection> collection;
    SharedPtr<PresetPart> part;

    bool loadFrom(ArchiveHandler& package, IStorable& target);
};

} // namespace Zyk
