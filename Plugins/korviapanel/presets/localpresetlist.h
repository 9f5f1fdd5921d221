// LocalPresetList: the presets "On The Disk": the preset files of one panel preset type in the
// computer's preset folder, with the framework list's file commands (show, rename, delete).
// Its rows carry the delete icon (no question of its own: the list's delete asks), and its
// title cells are drawn as the on-mixer list's are: the focused row and an active row on the
// style's "cellBackgroundSelected" and "cellBackgroundActive", an active title in
// "activetextcolor".
//
// Made and owned by the panel's preset browser, which sets the handler of the selected type
// and the file types it shows. Main thread.
#pragma once

#include "Plugins/korviapanel/presets/icondeletehandler.h"
#include "componenttree/presets/presetfilelist.h"

namespace Zyk
{
class PresetFileTypeFilter;
}

namespace Vantorin::Quillon
{

class KVPresetHandler;

class LocalPresetList : public QX::PresetFileList
{
public:
    // The title colour of an active row until the style gives one.
    static constexpr Zyk::uint32 kDefaultActiveTextArgb = 0xff000000;

    LocalPresetList();

    // The handler whose read location is listed (retained); null empties the list.
    void setHandler(KVPresetHandler* presetHandler);
    KVPresetHandler* getHandler() const { return handler.get(); }
    // The file types of the panel's listed preset kinds (retained).
    void setFileTypes(Zyk::PresetFileTypeFilter* filter);
    Zyk::PresetFileTypeFilter* getFileTypes() const { return fileTypes.get(); }
    IconDeleteHandler& getDeleteIcon() { return deleteIcon; }

    void onSelectionChanged() override;
    bool onColumnClick(const Zyk::ItemIndex& index, Zyk::int32 column,
                       const Zyk::ColumnClick& click) override;
    bool drawCell(const Zyk::ItemIndex& index, Zyk::int32 column, const Zyk::ItemDrawInfo& info) override;

    // A title cell of either preset list: the background of the row's state, then the title
    // cut to the cell left of the delete icon, then the icon (none for a row without a preset,
    // such as "Loading presets..."). A row is active when its detail "active" is set.
    static void drawTitleCell(const Zyk::ItemDrawInfo& info, const Zyk::ListViewItem& row, bool focused,
                              const IconDeleteHandler* deleteIcon);
    static bool isActive(const Zyk::ListViewItem& row);

private:
    Zyk::SharedPtr<KVPresetHandler> handler;
    Zyk::SharedPtr<Zyk::PresetFileTypeFilter> fileTypes;
    IconDeleteHandler deleteIcon;
};

} // namespace Vantorin::Quillon
