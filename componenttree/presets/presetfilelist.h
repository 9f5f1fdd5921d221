// PresetFileList: a list of preset rows that fills itself from the preset files of one preset
// file handler (its first read location), and offers the file commands of a row: show the
// file, rename and delete. Deleting asks the framework's question and moves the files to the
// desktop's trash, then fills the list again. The on-mixer preset list keeps only rename and delete
// (appendPresetCommands). A row shows the file icon of its preset's file. Current settings dragged onto the
// list (a preset component's grip) are stored as new presets when the drag is dropped there.
//
// The owner sets the handler and the store target; the list holds references to both. Main
// thread only.
#pragma once

#include "componenttree/presets/presetitem.h"

namespace Zyk
{
struct IContextMenu;
struct IDragSession;
struct IPresetFileHandler;
struct IView;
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
    // What settings dropped on the list are stored for: when it is an object filter (the file
    // types the list keeps), only the settings it accepts are taken; with none every one is.
    void setStoreTarget(Zyk::IUnknown* target) { storeTarget = Zyk::SharedPtr<Zyk::IUnknown>(target); }
    Zyk::IUnknown* getStoreTarget() const { return storeTarget.get(); }

    // A row for the preset: titled with its name or, without one, its file's name without the
    // extension; its icon is the process's file icon for the preset's file (none without a file).
    Zyk::SharedPtr<PresetItem> makeItem(Zyk::IPreset& preset);
    // Removes every row, adds one for each preset file of the handler's read location (in name
    // order) that the handler opens, then signals "changed".
    void rebuild();
    // The files of the selected rows' presets (those with a URL) go through the framework's
    // delete (FileOperation): after its question ("Do you want to move these files to the
    // trash?") they move to the trash under a progress titled "Delete", and the list is rebuilt;
    // a declined question changes nothing. True.
    bool removeItems(const Zyk::ItemIndex& index, Zyk::IItemView* selection) override;
    bool canDragItem(const Zyk::ItemIndex& index) { return resolveItem(index) != nullptr; }

    // A drag that enters view: a store handler made for the view, with the store target as its
    // filter, takes the dragged settings; when it took any it becomes the session's handler (it
    // stores them when the drag is dropped) and the session's result a copy. Whether it took any.
    bool createDropHandler(Zyk::IDragSession& session, Zyk::IView* view);
    // A drag over the list's view: the store handler made when the drag entered answers for the
    // rest of it, wherever the pointer is; otherwise createDropHandler.
    bool canInsertData(const Zyk::ItemIndex& index, Zyk::IDragSession& session,
                       Zyk::IItemView* view) override;
    // The drop: the session's store handler stores what it took once the drop is done; true when
    // the list's handler holds the drag.
    bool insertData(const Zyk::ItemIndex& index, Zyk::IDragSession& session) override;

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
