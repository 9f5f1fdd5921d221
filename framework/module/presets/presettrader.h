// PresetTrader: moves preset files between the user's file system and the preset folders for
// one preset component, its owner. It adds "Load Preset File...", "Import Preset..." and one
// "Export %(1)..." per exportable file type to the owner's preset menu and handles those
// commands: it loads one preset file into the target, exports the target's settings as a preset
// file the user names, and imports (copies) preset files into the folders where the owner's
// preset handler keeps them, telling the user what happened; the first imported preset of the
// owner's class is restored. An imported file never replaces a preset already there: it gets a
// name of its own, made legal and unique in the folder the handler names for its class (a
// package's class or sub-folder texts cannot lead out of the preset folders).
//
// The owner creates the trader as its child and outlives it; a copy of the owner makes its own
// trader, so the trader itself is never copied. Main thread only.
#pragma once

#include "framework/components/component.h"
#include "framework/core/files/url.h"
#include "framework/module/urlfilter.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

#include <vector>

namespace Zyk
{

class FileType;
class PresetComponent;
struct IAttributes;
struct IPresetFileHandler;

class PresetTrader : public Component
{
    ZYK_DECLARE_CLASS(PresetTrader, Component)

public:
    static constexpr const char* kComponentName = "PresetTrader";
    static constexpr const char* kCommandCategory = "Presets";
    static constexpr const char* kImportCommand = "Import Preset";
    static constexpr const char* kExportCommand = "Export Preset";
    static constexpr const char* kLoadCommand = "Load Preset File";
    // Followed by a file type's extension, the export of that type.
    static constexpr const char* kExportTypePrefix = "Export ";

    // owner: not counted; null imports for no component (the registry's default handler).
    explicit PresetTrader(PresetComponent* owner = nullptr);
    // None: the owner's copy makes a trader of its own.
    Object* clone() const override { return nullptr; }

    // "extendMenu" of the owner's preset menu: the trader's items.
    void notify(ISubject* subject, IMessage& message) override;
    // "Presets": load, import, export and export by type; the rest as Component does.
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

    // Writes the owner's current settings as a preset file the user chooses (of the type when
    // given, else of the type of the chosen file), titled by the file's name. False when no
    // file was chosen, no handler writes it or the store fails.
    bool exportPreset(const String& title, const FileType* type);

    // Copies the preset files (a folder stands for every file below it, each folder walked
    // once whatever links lead back to it) into their preset
    // folders, tells the preset manager of each, restores the first one that lands in the
    // owner's folder and shows the report. False without a handler.
    bool importPresetFiles(const std::vector<Url>& urls);

    // What the last import did: the imported files where they were written, the files that
    // were no presets (their names), whether one was restored, and the report text and kind
    // shown (0 information, 1 warning, 2 error; the text is empty when nothing was told).
    const std::vector<Url>& getImported() const { return imported; }
    const std::vector<String>& getFailures() const { return failures; }
    bool hasRestored() const { return restored; }
    const String& getReportText() const { return reportText; }
    int32 getReportKind() const { return reportKind; }

private:
    PresetComponent* owner; // not counted
    // The types the handlers offer for the owner's target, refilled before each use while
    // there is a target.
    SharedPtr<FileTypeFilter> fileTypes = makeShared<FileTypeFilter>();
    std::vector<Url> imported;
    std::vector<String> failures;
    bool restored = false;
    String reportText;
    int32 reportKind = 0;

    void makeReport();
    void extendMenu(IUnknown* menu);
    // Refills the file types with the handlers' types that have the flags; false (the list as it
    // was) without a target.
    bool collectFileTypes(int32 required);
    // Asks the user for files of the listed types (only type, when given); for an export (with
    // meta information) the dialog opens where that type's handler writes. False when nothing
    // was chosen.
    bool chooseFiles(std::vector<Url>& chosen, int32 mode, const String& title, const FileType* type,
                     IAttributes* metaInfo);
    bool onImport(const CommandMsg& message);
    bool onExport(const CommandMsg& message);
    bool onLoad(const CommandMsg& message);
    bool onExportType(const CommandMsg& message);
};

} // namespace Zyk
