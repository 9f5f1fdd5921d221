// IPresetFileHandler: what knows one kind of preset file: its file type, the targets it serves,
// the folders its presets are written to and read from, and how a preset of that kind is opened
// or created at a URL. Handlers are kept by the preset file registry of their module; lists of
// preset files (PresetFileList) fill themselves through one. Main thread only.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

class FileType;
class String;
class Url;
struct IAttributes;
struct IPreset;
struct IUrl;

struct IPresetFileHandler : IUnknown
{
    enum Flags : int32
    {
        kCanImport = 1 << 0,
        kCanExport = 1 << 1,
        kScanReadLocations = 1 << 2, // the preset scanner searches the read locations
    };

    virtual int32 getFlags() = 0;
    virtual bool canHandle(IUnknown* target) = 0;
    // The folder new presets of the meta information go to.
    virtual bool getWriteLocation(Url& url, IAttributes* metaInfo) = 0;
    // The folders presets are read from: index 0, 1, 2 ... until false.
    virtual bool getReadLocation(Url& url, IAttributes* metaInfo, int32 index) = 0;
    virtual bool getSubFolder(String& path, IAttributes* metaInfo) = 0;
    virtual const FileType& getFileType() = 0;
    // A new reference to the preset of the file, or null. item: a record of the preset store
    // whose meta information the preset takes instead of the file's, or null.
    virtual IPreset* openPreset(const IUrl& url, IUnknown* item) = 0;
    // A new reference to a new preset at the URL, or null.
    virtual IPreset* createPreset(const IUrl& url, IAttributes* metaInfo) = 0;

    // {4351B0E8-A282-45AE-BF9C-1A9D44A45B58}
    ZYK_DECLARE_IID(0x4351B0E8, 0xA282, 0x45AE, 0xBF, 0x9C, 0x1A, 0x9D, 0x44, 0xA4, 0x5B, 0x58)
};

} // namespace Zyk
