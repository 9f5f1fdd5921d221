// PresetFileInfo: the file information frame of a preset file. Besides the file's fields it
// shows the preset's name and, from its meta information, its description, the description of
// its type ("Preset:TypeDescription"), its class name and its creator, each with a toggle that
// says whether there is one, so the skin hides empty lines.
//
// Made by the preset factory, which the module's start-up adds to the file information
// registry as a local-only factory: a file whose type the preset manager knows as a preset
// type gets this frame when the preset opens. Main thread only.
#pragma once

#include "framework/browser/fileinfo/fileinfocomponents.h"
#include "framework/browser/fileinfo/fileinforegistry.h"

namespace Zyk
{

struct IPresetManager;

class PresetFileInfo : public StandardFileInfo
{
    ZYK_DECLARE_CLASS(PresetFileInfo, StandardFileInfo)

    enum Tags : int32
    {
        kPresetNameTag = 100,
        kDescriptionTag = 101,
        kHasDescriptionTag = 102,
        kTypeDescriptionTag = 103,
        kHasTypeDescriptionTag = 104,
        kClassNameTag = 105,
        kHasClassNameTag = 106,
        kCreatorTag = 107,
        kHasCreatorTag = 108,
    };

    // manager: the preset manager that opens the file (not counted); null takes the module's.
    explicit PresetFileInfo(IPresetManager* manager = nullptr);

    // False for a place that is not on this computer and for a file no preset opens from.
    bool setFile(const IUrl& url) override;

private:
    IPresetManager* manager;
};

// Makes a PresetFileInfo for files of a preset type.
class PresetFileInfoFactory : public FileInfoFactory
{
public:
    // manager: as PresetFileInfo's.
    explicit PresetFileInfoFactory(IPresetManager* manager = nullptr) : manager(manager) {}
    IFileInfo* createFileInfo(const IUrl& url) override;
    Object* clone() const override { return nullptr; }

private:
    IPresetManager* manager;
};

} // namespace Zyk
