// RemotePresetList: the presets of one folder of the mixer's preset memory ("Device Memory"),
// as numbered slots: columns "icon", "preface" (the slot label "S01 ") and "title". Each
// reload lists the folder anew through the mixer's file service ('List'); while it runs the list
// shows only "Loading presets...". Deleting a row removes its file on the mixer ('Dele');
// dropping an on-mixer preset onto a row moves it to that slot ("ReorderPreset"), dropping a
// local preset file uploads it into the row's slot ('ZStr'). The mixer confirms none of these:
// they show with the next reload, which an upload that ended whole starts itself.
//
// A slot file in the mixer's memory is named slot, ".", name (for a rack's channel preset also
// ".", category), ".", extension; slotFileName builds such a name.
//
// Made and owned by the panel's preset browser, which sets the mixer, the folder and the
// active scene; the mixer must outlive the list. Main thread.
#pragma once

#include "Plugins/korviapanel/presets/icondeletehandler.h"
#include "componenttree/presets/presetitem.h"
#include "framework/core/files/url.h"

#include <vector>

namespace Zyk
{
class TaskList;
struct IAsyncOperation;
struct IStream;
} // namespace Zyk

namespace Vantorin::QX
{
class ControlPanel;
class FileRequestOperation;
} // namespace Vantorin::QX

namespace Vantorin::Quillon
{

class KVPreset;

// The file name a preset gets in a slot: the slot (what comes before the first "." of the slot
// file's name), the name, the category when there is one, and the extension, joined by ".".
Zyk::String slotFileName(const Zyk::String& slotFile, const Zyk::String& name, const Zyk::String& category,
                         const Zyk::String& extension);
// The location of a file named fileName in the folder of the slot at slotLocation, on the mixer
// with that server id.
Zyk::Url slotFileLocation(const Zyk::Url& slotLocation, Zyk::int32 serverId, const Zyk::String& fileName);

class RemotePresetList : public QX::PresetItemList
{
    ZYK_DECLARE_CLASS(RemotePresetList, QX::PresetItemList)
public:
    static constexpr Zyk::int32 kPrefaceWidth = 55;
    static constexpr const char* kPrefaceAttribute = "preface";
    static constexpr const char* kActiveAttribute = "active";
    static constexpr const char* kFolderPrefix = "presets/";
    // Signalled when the focus moved to another row (the rack browser follows it).
    static constexpr const char* kFocusChanged = "focusChanged";

    RemotePresetList();
    ~RemotePresetList() override;

    void setMixer(QX::ControlPanel* panel) { mixer = panel; }
    // Clears the view's selection and lists that folder from the next reload.
    void setFolder(const Zyk::String& key);
    const Zyk::String& getFolder() const { return folder; }
    void setCategory(const Zyk::String& text) { category = text; }
    const Zyk::String& getCategory() const { return category; }
    // The preset last loaded on the mixer; its row is shown active.
    void setActiveName(const Zyk::String& name) { activeName = name; }
    // "qxnet://<server id>/presets/<folder>"; empty without a folder or a connected mixer.
    Zyk::Url folderUrl() const;

    // Empties the list; with a folder and a connected mixer, starts listing the folder (a
    // running listing is canceled) and shows the placeholder until it ends.
    void reload();
    // The end of a listing with its reply: the rows, numbered from 1 without the folders, and
    // the row focused before the reload focused again.
    void showListing(Zyk::IStream& reply);
    // Whether a listing runs.
    bool isLoading() const { return listOperation.get() != nullptr; }

    // A drop of the dragged preset onto the row: reorder (both on the mixer) or upload (a local
    // file onto an on-mixer row); false for anything else.
    bool dropPreset(KVPreset& dragged, const Zyk::ItemIndex& onto);
    // The upload the last drop started; null when none.
    Zyk::IAsyncOperation* getUpload() const;

    IconDeleteHandler& getDeleteIcon() { return deleteIcon; }

    // Starts a remote delete of each selected row's file. True.
    bool removeItems(const Zyk::ItemIndex& index, Zyk::IItemView* selection) override;
    void onSelectionChanged() override;
    bool onColumnClick(const Zyk::ItemIndex& index, Zyk::int32 column,
                       const Zyk::ColumnClick& click) override;
    bool drawCell(const Zyk::ItemIndex& index, Zyk::int32 column, const Zyk::ItemDrawInfo& info) override;
    bool canInsertData(const Zyk::ItemIndex& index, Zyk::IDragSession& session,
                       Zyk::IItemView* view) override;
    bool insertData(const Zyk::ItemIndex& index, Zyk::IDragSession& session) override;

private:
    QX::ControlPanel* mixer = nullptr;
    Zyk::String folder;
    Zyk::String category;
    Zyk::String activeName;
    Zyk::String selectedName;
    Zyk::SharedPtr<QX::FileRequestOperation> listOperation;
    struct Upload
    {
        Zyk::SharedPtr<Zyk::TaskList> tasks;
        Zyk::SharedPtr<Zyk::IAsyncOperation> operation;
    };
    std::vector<Upload> uploads;
    IconDeleteHandler deleteIcon;

    Zyk::int32 serverId() const;
    Zyk::int32 clientId() const;
    void onListed(Zyk::IAsyncOperation* operation);
    // An upload that ended whole lists the folder anew.
    void onUploaded(Zyk::IAsyncOperation* operation);
    void cancelListing();
    KVPreset* presetOfRow(const Zyk::ItemIndex& index);
    static KVPreset* draggedPreset(Zyk::IDragSession& session);
};

} // namespace Vantorin::Quillon
