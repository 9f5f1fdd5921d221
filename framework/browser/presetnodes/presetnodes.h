// Presets in browsers. A PresetContainerNode lists the presets of one class category that the
// preset manager knows, files them into automatic sub-folders by their "Preset:SubFolder",
// shows a pending mark while the list loads in the background and follows the manager's
// "PresetCreated", "PresetRemoved" and "PresetsRefreshed" on the atom "Zyk.PresetManager", so
// that a stored, renamed or deleted preset shows without a refresh. A PresetNode stands for one
// preset: a preset named "default" sorts first and is drawn bold; it opens, renames and deletes
// its preset (not a read-only one) and shows the parts of a multi-part preset as its children.
//
// The container holds its descriptor and its list; the manager is the module's own unless one
// is set (not held: it outlives the nodes). Main thread only: the background list and the
// manager's signals reach the nodes on the main thread.
#pragma once

#include "framework/browser/files/renamer.h"
#include "framework/browser/nodes/filenodes.h"
#include "framework/browser/sortednode.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/atomobserver.h"

#include <vector>

namespace Zyk
{

struct IPreset;
struct IPresetManager;
struct IUnknownList;

// Files a preset node under its preset's "Preset:SubFolder"; no opinion on other nodes.
class PresetNodeSorter : public NodeSorter
{
    ZYK_DECLARE_CLASS(PresetNodeSorter, NodeSorter)

    bool getSortPath(String& path, const BrowserNode& node) const override;
    Object* clone() const override { return new PresetNodeSorter; }
};

// A file node of the preset's url that is never deleted as a plain file: its preset goes
// through the preset manager instead.
// Names the preset in the rename dialog and renames it through the manager, which tells the
// browsers; a name another preset of its class has is refused.
class PresetRenamer : public Renamer
{
public:
    PresetRenamer(IPreset& preset, IPresetManager& manager);
    bool nameExists(const String& name) override;
    bool doRename(const String& name) override;

private:
    SharedPtr<IPreset> preset;
    IPresetManager& manager;
};

class PresetNode : public FileNode
{
    ZYK_DECLARE_CLASS(PresetNode, FileNode)

    static constexpr const char* kDefaultTitle = "default";
    // The most titles the delete question lists.
    static constexpr int32 kMaxListedTitles = 20;

    explicit PresetNode(IPreset* preset = nullptr, BrowserNode* parent = nullptr, bool isPart = false);
    PresetNode(const PresetNode& other) = default;
    ~PresetNode() override;

    IPreset* getPreset() const { return preset.get(); }
    bool isPresetPart() const { return isPart; }
    // The preset's url; empty without a preset.
    Url getUrl() const;
    bool isDefault() const;
    // The manager asked to rename and delete (the module's own when none is set; not held).
    void setPresetManager(IPresetManager* manager) { presetManager = manager; }
    IPresetManager& getPresetManager() const;

    // "default" first; after folders; then titles ignoring case.
    int32 compare(const Object& other) const override;
    // Looked up once: a part's "PresetIcon:<EXTENSION>", a whole preset's file icon, else the
    // theme's "FileIcon:preset".
    Image* getIcon() const override;
    // The preset (a new reference); null without one.
    IUnknown* createDragObject() override;
    // The main column of "default" in bold.
    bool drawDetail(const ItemDrawInfo& info, const CString& columnID) override;
    bool isFolder() const override { return isCollection(); }
    bool hasSubNodes() const override { return isCollection(); }
    bool canSelect() const override { return !isCollection(); }
    // The parts of a multi-part preset, made anew for each request.
    bool getSubNodes(Container& result, int32 flags) override;
    // A multi-part preset is opened again from its file, so that its parts show as they are now.
    bool onRefresh() override;
    // Signals "OpenPreset" with the preset to "Zyk.PresetManager".
    bool openNode() override;
    // Asks once for every deletable preset node of the request (at most kMaxListedTitles titles
    // listed), then deletes through the manager.
    bool deleteNodes(DeleteNodesOperation& operation) override;
    // "Presets"/"Rename" and "Browser"/"Rename File": the rename dialog.
    bool interpretCommand(const CommandMsg& command, Container* context) override;
    tresult appendContextMenu(IContextMenu& menu, Container* context) override;
    Object* clone() const override { return new PresetNode(*this); }

    // The question deleteNodes asks for these titles.
    static String makeDeleteQuestion(const std::vector<String>& titles);

private:
    SharedPtr<IPreset> preset;
    bool isPart = false;
    IPresetManager* presetManager = nullptr;
    mutable bool iconLooked = false;

    bool isCollection() const;
    bool isWritable() const;
};

class PresetContainerNode : public SortedNode
{
    ZYK_DECLARE_CLASS(PresetContainerNode, SortedNode)

    static constexpr const char* kPresetsChanged = "presetsChanged";

    // descriptor: the meta information whose "Class:Category" this container lists (copied).
    PresetContainerNode(IAttributes* descriptor, const String& title, BrowserNode* parent = nullptr);
    ~PresetContainerNode() override;

    void setPresetManager(IPresetManager* manager) { presetManager = manager; }
    IPresetManager& getPresetManager() const;
    // Load the list on the calling thread instead of in the background.
    void setSynchronous(bool state) { synchronous = state; }
    bool isPending() const { return pending; }
    // The cached list (null until loaded).
    IUnknownList* getPresets() const { return presets.get(); }

    // The preset's "Class:Category" equals the descriptor's.
    virtual bool matchesPreset(IAttributes& metaInfo) const;
    virtual void onPresetAdded(IPreset& preset);
    virtual void onPresetRemoved(IPreset& preset);

    void buildChildren() override;
    bool hasSubNodes() const override;
    // The pending mark over the icon while a list is requested.
    bool drawOverlay(const ItemDrawInfo& info) override;
    // Drops the cached list (unless it just arrived) and lets the children be built again.
    bool onRefresh() override;
    void notify(ISubject* subject, IMessage& message) override;
    Object* clone() const override { return nullptr; }

private:
    // Hears the manager's list on the container's behalf: a completion keeps the list and
    // announces it, so that the container can tell it from the manager's own signals.
    class ListReceiver : public Object
    {
    public:
        explicit ListReceiver(PresetContainerNode& owner) : owner(owner) {}
        void notify(ISubject* subject, IMessage& message) override;

    private:
        PresetContainerNode& owner;
    };

    Attributes descriptor;
    SharedPtr<IUnknownList> presets;
    bool pending = false;
    bool signalling = false;
    bool synchronous = false;
    IPresetManager* presetManager = nullptr;
    SharedPtr<ListReceiver> receiver;
    AtomObserver managerSignals;

    bool isLoadingSynchronous() const;
    void loadPresets(bool synchronousLoad);
    void cancelPending();
    PresetNode* makeNode(IPreset& preset);
};

// Lets file browsers show preset files as preset nodes: a file whose type a preset handler
// takes becomes the node of the preset the preset manager opens for it. The "PresetNode"
// start-up hook adds one to the module's file-node factories.
class PresetNodeFactory : public FileNodeFactory
{
public:
    bool canCreateNode(const IUrl& url) override;
    BrowserNode* createNode(const IUrl& url) override;
};

// The node of the preset at url under the container, found by its path: the url's folder below
// the preset location of metaInfo names the container's sub-folder that holds it (expanded in
// the tree with expand). Null without a browser, outside every preset location or when that
// folder holds no preset of the url.
PresetNode* findPresetNode(FolderNode& container, const Url& url, IAttributes* metaInfo, bool expand);
// The node of the preset under the container: by its path when the container files its presets
// by sub-folder, else (or when the path leads nowhere, as for a preset whose sub-folder is not
// its file's folder) a depth-first search through its folders for a preset node of the same url
// or preset; null when none.
PresetNode* findNodeOfPreset(IPreset& preset, FolderNode& container);
// The same for a preset's url.
PresetNode* findNodeOfUrl(const Url& url, FolderNode& container);

} // namespace Zyk
