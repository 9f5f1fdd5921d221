// PresetFileList: a list of preset rows that fills itself from the preset files of one preset
// file handler (its first read location), and offers the file commands of a row: show the
// file, rename and delete. Deleting runs a file task list in delete mode and fills the list
// again. The on-mixer preset list keeps only rename and delete (appendPresetCommands).
//
// The owner sets the handler and the store target; the list holds references to both. Main
// thread only.
#pragma once

#include "componenttree/presets/presetitem.h"

namespace Zyk
{
struct IContextMenu;
struct IPresetFileHandler;
} // namespace Zyk

namespace Vantorin::QX
{

class PresetFileList : public PresetItemList
{
public:
    PresetFileList() = default;

    // No handler means an empty list.
    void setFileHandler(Zyk::IPresetFileHandler* handler);
    Zyk::IPresetFileHandler* getFileHandler() const { return fileHandler.get(); }
    // What presets dropped on the list are stored to.
    void setStoreTarget(Zyk::IUnknown* target) { storeTarget = Zyk::SharedPtr<Zyk::IUnknown>(target); }
    Zyk::IUnknown* getStoreTarget() const { return storeTarget.get(); }

    // A row for the preset: titled with its name or, without one, its file's name without the
    // extension.
    Zyk::SharedPtr<PresetItem> makeItem(Zyk::IPreset& preset);
    // Removes every row, adds one for each preset file of the handler's read location (in name
    // order) that the handler opens, then signals "changed".
    void rebuild();
    // Deletes the files of the selected rows' presets (those with a URL) through a delete task
    // list titled "Delete", then rebuilds when there was any. True.
    bool removeItems(const Zyk::ItemIndex& index, Zyk::IItemView* selection) override;
    bool canDragItem(const Zyk::ItemIndex& index) { return resolveItem(index) != nullptr; }

    // The show-the-file entry, then appendPresetCommands; nothing for an index without a row.
    bool appendItemMenu(Zyk::IContextMenu& menu, const Zyk::ItemIndex& index);
    // Rename ("Preset", "Rename Preset") and delete ("Edit", "Delete"), in this order, when the
    // index has a row; whether it added them.
    bool appendPresetCommands(Zyk::IContextMenu& menu, const Zyk::ItemIndex& index);
    // "File", "Show in Explorer/Finder" opens the folder of the row's preset file in the
    // desktop's file manager (a check only answers whether it could); every other command goes
    // to the list model.
    bool interpretCommand(const char* category, const char* name, bool checkOnly,
                          const Zyk::ItemIndex& index);

private:
    Zyk::SharedPtr<Zyk::IPresetFileHandler> fileHandler;
    Zyk::SharedPtr<Zyk::IUnknown> storeTarget;

    // The selected rows' indexes (the index alone without a view).
    std::vector<Zyk::ItemIndex> selectedIndexes(const Zyk::ItemIndex& index, Zyk::IItemView* selection) const;
};

} // namespace Vantorin::QX
