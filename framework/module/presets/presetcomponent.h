// PresetComponent: the preset user interface of one preset target (a channel strip, an effect, a
// panel page). It shows the name of the current preset ("presetName", with "*" appended while
// the target differs from it), fills the preset menu ("presetMenu": "Store Preset...", "Replace
// Preset", "Store as Default Preset", then its children's items, then those of the listeners of
// "ExtendPresetMenu" on "Zyk.PresetManager"), stores the target as a new, replacing or default
// preset, restores presets, shows a transfer while a preset fetches its data from elsewhere, and
// saves its own state with the document. Its child, a PresetTrader, loads, imports and exports
// preset files through the same menu.
//
// Everything that depends on the target goes through the mediator, which the owner sets as the
// script property "mediator" (or with setMediator) and keeps alive while the component uses it;
// the component holds no reference on it. The component knows nothing of the target's data.
//
// Storing tells the user what went wrong: an empty name is refused, a new preset whose name is
// taken asks before it replaces the old one, and a store that has no place to go or fails shows
// an alert; a canceled dialog is no failure and shows nothing. Main thread only.
#pragma once

#include "framework/components/component.h"
#include "framework/core/files/url.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/idatatarget.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{

class Attributes;
struct IAttributes;
struct IPreset;
struct IPresetFileHandler;
struct IPresetMediator;

class PresetComponent : public Component, public IDataTarget
{
    ZYK_DECLARE_CLASS(PresetComponent, Component)

public:
    static constexpr const char* kComponentName = "Presets";
    static constexpr const char* kCommandCategory = "Presets";
    static constexpr const char* kStorePresetCommand = "Store Preset";
    static constexpr const char* kReplacePresetCommand = "Replace Preset";
    static constexpr const char* kStoreDefaultCommand = "Store as Default Preset";
    static constexpr const char* kExtendPresetMenu = "ExtendPresetMenu";
    static constexpr const char* kMediatorProperty = "mediator";
    // The file name of default presets; never translated.
    static constexpr const char* kDefaultPresetName = "default";
    static constexpr const char* kDefaultMimeType = "application/x-vantorin-preset";

    enum Tags : int32
    {
        kPresetNameTag = 100,
        kPresetMenuTag = 101,
        kStorePresetTag = 102,
        kTransferringTag = 103,
        kTransferProgressTag = 104,
    };

    enum Flags : int32
    {
        kStoreDefaultItem = 2,   // the menu offers "Store as Default Preset"
        kReplaceItem = 4,        // the menu offers "Replace Preset"
        kFullStoreDialog = 8,    // a new preset asks for name, description and sub-folder
        kNoUpdateOnRestore = 16, // a restore leaves url, meta information, name and mark alone
        kDefaultFlags = kStoreDefaultItem | kReplaceItem | kFullStoreDialog,
    };

    enum StoreMode : int32
    {
        kNewPreset = 0,
        kDefaultPreset = 1,
        kReplacePreset = 2,
    };

    explicit PresetComponent(IPresetMediator* mediator = nullptr);
    // The MIME type, flags, mediator, url, meta information (shared) and mark, with the
    // parameters and children Component copies.
    PresetComponent(const PresetComponent& other);
    ~PresetComponent() override;

    Object* clone() const override { return new PresetComponent(*this); }

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Component)

    // IDataTarget: a drag (session) of presets of the target's class may be dropped here, shown
    // as "Load Preset"; settings dragged from this component's own grip may not. The drop
    // restores the first preset of the data (a preset, a list of them or a drag session).
    bool canInsertData(IUnknown* data, IUnknown* session, IView* view, const DataTargetIndex& index) override;
    bool insertData(IUnknown* data, IUnknown* session, const DataTargetIndex& index) override;

    void setMediator(IPresetMediator* newMediator) { mediator = newMediator; }
    IPresetMediator* getMediator() const { return mediator; }
    int32 getFlags() const { return flags; }
    void setFlags(int32 newFlags) { flags = newFlags; }
    // Which preset file handler stores and restores (getPresetHandler).
    const CString& getPresetMimeType() const { return mimeType; }
    void setPresetMimeType(const CString& type) { mimeType = type.str(); }
    // Where the current preset is: the last stored or restored one; empty for none.
    const Url& getUrl() const { return url; }
    // The meta information of the last stored or restored preset (the component's), or null.
    Attributes* getLastMetaInfo() const { return lastMetaInfo.get(); }
    bool isDirty() const { return dirty; }

    // Stores the target in the mode; true when a preset was stored. The user is told of every
    // failure but a cancel.
    bool storePreset(int32 mode);
    // Restores the preset (the default preset when null) through the mediator; true when the
    // mediator restored it. A preset whose file is not present restores itself later with
    // this component as its target ("transferring" 1) and the answer is false.
    bool restorePreset(IPreset* preset);
    // The preset at the url from the preset manager, restored; false when there is none.
    bool restorePresetByUrl(const IUrl& presetUrl);
    // A new reference to the default preset for the mediator's meta information, or null.
    IPreset* getDefaultPreset();
    IPresetFileHandler& getPresetHandler();
    // "presetName" without the mark.
    String getPresetName() const;
    // Appends "*" to the name when the mark is set; clearing it leaves the name.
    void setDirty(bool state);
    // Takes the preset as the current one (url, meta information, name, mark).
    void onPresetRestored(IPreset& preset);
    // A new list with one reference for the caller, filled by the mediator when there is one.
    Attributes* makeMetaInfo();
    IUnknown* getPresetTarget();
    bool storePresetToUrl(const Url& target, IAttributes* metaInfo, IPresetFileHandler& handler, int32 flag);

    // Object: "url" (a nested list, only when set), "pname" (without the mark), "dirty".
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    // "extendMenu" of "presetMenu" fills the menu.
    void notify(ISubject* subject, IMessage& message) override;
    // "DragControl": the grip that drags the target's current settings (PresetDragControl).
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    // "mediator": the value's IPresetMediator, held without a reference.
    bool setProperty(const CString& name, const Variant& value) override;

    // IParamObserver: "transferProgress" disabled ends the transfer.
    bool paramChanged(IParameter* parameter) override;

    // ICommandHandler: the three store commands of "Presets"; the rest goes to the children.
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

private:
    MutableCString mimeType{kDefaultMimeType};
    int32 flags = kDefaultFlags;
    IPresetMediator* mediator = nullptr; // not counted
    Url url;
    SharedPtr<Attributes> lastMetaInfo;
    bool dirty = false;

    void addParameters();
    void setPresetName(const String& name);
    void extendMenu(ISubject* subject, IMessage& message, IUnknown* menu);
    bool onStoreCommand(const CommandMsg& message);
    bool onStoreDefaultCommand(const CommandMsg& message);
    bool askName(String& name, Attributes& metaInfo);
    void completeMetaInfo(Attributes& metaInfo);
    bool presetExistsAt(const Url& presetUrl);
};

} // namespace Zyk
