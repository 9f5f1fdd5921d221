// PresetFilePromise: the current settings of a preset target as a file not written yet. A drag
// that carries a mediator can be dropped where files are expected (a folder of the file
// browser, the desktop): the place asks the promise for the file's name and type and then has it
// write the preset file where it chose. PresetFileExportItem is a preset kept in a file, dragged
// out of a preset list: it is written as a copy of that file.
//
// PresetDragProvider is the module's import filter that offers, for every dragged object, a
// promise when it stands for a mediator with a target, and an export item when it is a preset
// kept in an existing file; so either, dropped onto a folder of the file browser, becomes a file
// there.
//
// A promise holds its mediator (counted) until it goes, an export item its preset. Main thread
// only.
#pragma once

#include "framework/core/files/filedescriptor.h"
#include "framework/core/objects/object.h"
#include "framework/module/objects/iexportitem.h"
#include "framework/module/objects/objectconverter.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

struct IPreset;
struct IPresetMediator;

class PresetFilePromise : public Object, public IFileDescriptor, public IExportItem
{
    ZYK_DECLARE_CLASS(PresetFilePromise, Object)

public:
    explicit PresetFilePromise(IPresetMediator* mediator = nullptr);
    Object* clone() const override { return new PresetFilePromise(mediator.get()); }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    // IFileDescriptor: the title is the name the mediator proposes for a file; the file name
    // adds the extension of the type its preset file handler writes.
    bool getTitle(String& title) const override;
    bool getFileName(String& name) const override;
    bool getFileType(FileType& type) const override;
    bool getFileDetails(void*) const override { return false; }

    // IExportItem
    bool getName(String& name) override { return getTitle(name); }
    bool getFileType(FileType& type) override
    {
        return static_cast<const PresetFilePromise*>(this)->getFileType(type);
    }
    bool isRemote() override { return false; }
    // Writes the target's current settings as a preset file at destination; kResultFailed
    // without a mediator or when the store fails.
    tresult exportTo(const IUrl& destination, IProgressNotify* progress) override;

private:
    SharedPtr<IPresetMediator> mediator;
};

class PresetFileExportItem : public Unknown, public IExportItem
{
public:
    explicit PresetFileExportItem(IPreset& preset);
    ~PresetFileExportItem() override;

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    // The preset's name; the type of its file as the preset file handlers know it.
    bool getName(String& name) override;
    bool getFileType(FileType& type) override;
    bool isRemote() override { return false; }
    // Copies the preset's file to destination; kResultFailed when it has none or the copy fails.
    tresult exportTo(const IUrl& destination, IProgressNotify* progress) override;

private:
    SharedPtr<IPreset> preset;
};

class PresetDragProvider : public Unknown, public IImportFilter
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    // Its items write presets in their own format: no format group.
    IUnknown* getDescription() override { return nullptr; }
    bool isReserved() override { return false; }
    // A promise for the mediator data converts to, when it has a preset target; else an export
    // item when data is a preset kept in an existing file; false, and nothing added, for
    // anything else.
    bool collect(IUnknownList& result, IUnknown* data, int32 argument) override;
};

} // namespace Zyk
