// PresetTrader: moves preset files between the user's file system and the preset folders for
// one preset component, its owner. It imports (copies) preset files into the folders where the
// owner's preset handler keeps them and tells the user what happened; the first imported
// preset of the owner's class is restored. An imported file never replaces a preset already
// there: it gets a name of its own, made legal and unique in the folder the handler names for
// its class (a package's class or sub-folder texts cannot lead out of the preset folders).
//
// The owner creates the trader as its child and outlives it. Main thread only.
#pragma once

#include "framework/components/component.h"
#include "framework/core/files/url.h"
#include "platform/zyktext/string.h"

#include <vector>

namespace Zyk
{

class PresetComponent;
struct IPresetFileHandler;

class PresetTrader : public Component
{
    ZYK_DECLARE_CLASS(PresetTrader, Component)

public:
    static constexpr const char* kComponentName = "PresetTrader";

    // owner: not counted; null imports for no component (the registry's default handler).
    explicit PresetTrader(PresetComponent* owner = nullptr);
    Object* clone() const override { return new PresetTrader(*this); }

    // Copies the preset files (a folder stands for every file below it) into their preset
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
    std::vector<Url> imported;
    std::vector<String> failures;
    bool restored = false;
    String reportText;
    int32 reportKind = 0;

    void makeReport();
};

} // namespace Zyk
