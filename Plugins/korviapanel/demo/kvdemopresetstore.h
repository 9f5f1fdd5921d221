// KVDemoPresetStore: a demo mixer's preset memory, the component "presets" of its tree that
// the panel's preset messages are addressed to. While the demo serves, its memory is a
// temporary folder of its own (made with mkdtemp, removed when the demo stops) holding
// a folder below "presets" for each kind (kFolders: "scene", "channel", ...), each of kSlots slot
// files; a slot file is named slot, ".", name, ".", extension, and an empty slot's name is the
// model's empty-location text ("01.* Empty Location *.scene" on a console). The demo's remote
// file service serves that folder, so panels list, fetch, upload, rename and delete slot files
// as on a mixer; a file uploaded into a slot takes the place of the slot's other file.
//
// "StorePreset" writes the target component's saved state into the named slot file, as the
// same JSON document a panel's local preset file holds ("preset_name" and the state), and the
// slot's other file goes; then every subscribed panel is told with "StoredPreset" (the file, the
// preset's name and its kind, the file's extension), as a mixer tells them. "RestorePreset"
// loads such a file into the target; "ReorderPreset" swaps the two slot files, each keeping the
// slot prefix of the place it moves to. Paths in the messages come from a peer: each is resolved
// below the folder without following links, and a bad one changes nothing.
//
// Child of the demo server's tree, made with it; the server opens and closes it with its start
// and stop. Main thread (the server's messages and file requests arrive there).
#pragma once

#include "componenttree/server/servercomponent.h"

#include <memory>
#include <string>
#include <string_view>

namespace Vantorin::QX
{
class RemoteFileService;
class ServerImplementation;
} // namespace Vantorin::QX

namespace Vantorin::Quillon
{

class KVDemoPresetStore : public QX::ServerComponent
{
    ZYK_DECLARE_CLASS(KVDemoPresetStore, QX::ServerComponent)

    static constexpr const char* kName = "presets";
    static constexpr Zyk::int32 kSlots = 16;
    // The folders below "presets", which are also the extensions of their files.
    // Every kind a backup lists has its folder, as on a mixer.
    static constexpr const char* kFolders[] = {"scene",  "channel", "geq",      "fx",
                                               "reverb", "delay",   "mixscene", "mutegroup"};
    static constexpr const char* kConsoleEmptySlot = "* Empty Location *";
    static constexpr const char* kRackEmptySlot = "_ Empty Location _";

    explicit KVDemoPresetStore(const char* emptySlotName = kConsoleEmptySlot);
    // Closed, with the same empty-slot name.
    KVDemoPresetStore(const KVDemoPresetStore& other);
    ~KVDemoPresetStore() override;
    Object* clone() const override { return new KVDemoPresetStore(*this); }

    void setEmptySlotName(const char* name) { emptySlotName = name; }
    // The file name of an empty slot (from 1) of a folder.
    std::string emptySlotFile(Zyk::int32 slot, std::string_view folder) const;

    // Makes a fresh folder with empty slots and has the server's file requests served from it;
    // false (and nothing served) when it cannot be made. An open store is closed first.
    bool open(QX::ServerImplementation& server);
    // Stops serving and removes the folder with everything in it.
    void close(QX::ServerImplementation& server);
    bool isOpen() const { return rootDescriptor >= 0; }
    // The native folder that holds "presets"; empty while closed.
    const std::string& getFolder() const { return folder; }

    // "StorePreset", "RestorePreset" and "ReorderPreset"; anything else as every component.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // What the messages do. target: a component path below the tree's root ("" the root);
    // file: a slot file's path below the folder ("presets/scene/01.Show.scene"). False when
    // either names nothing usable or the file cannot be written or read.
    bool storePreset(std::string_view target, std::string_view file);
    bool restorePreset(std::string_view target, std::string_view file);
    // Both files must lie in one folder.
    bool reorderPreset(std::string_view file, std::string_view target);

private:
    std::string emptySlotName;
    std::string folder;
    int rootDescriptor = -1;
    std::unique_ptr<QX::RemoteFileService> files;

    QX::ConsoloComponent* findTarget(std::string_view path);
    void reportStored(std::string_view file);
    bool fillSlots();
};

} // namespace Vantorin::Quillon
