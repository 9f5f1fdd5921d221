// KVMixerComponent: the control panel of one mixer. It builds the tree that mirrors the mixer
// from the model's template in the module's definitions, finds the channel groups in it, adds
// the panel's own children (channel inspectors, the permissions component), decodes the
// mixer's meter packets onto the channel strips and its fader positions onto the faders,
// applies the permission record the mixer sends, and uploads a loaded scene to a real mixer
// rather than changing the mirror (the mixer's next synchronisation brings it in). It keeps the
// windows of its workspace, the channel editors its strips open ("Plenstrip", "GeqMonoPanel",
// "FxEditor"): one window per window class, which the next channel opened in it reuses. Its
// parts reach it as the mixer panel (model/mixerpanel.h).
//
// The console models (kvmixermodels.h) and the rack panel derive from it. Created by the class
// factory; the host connects it, shows its "Editor" view and releases it. Main thread only:
// the network library delivers meter packets and binary objects there too.
#pragma once

#include "Plugins/korviapanel/model/mixerpanel.h"
#include "Plugins/korviapanel/model/panelworkspace.h"
#include "Plugins/korviapanel/model/permissionrecord.h"
#include "componenttree/client/controlpanel.h"
#include "platform/base/sharedptr.h"

#include <memory>
#include <vector>

namespace Zyk
{
struct IAttributes;
class Window;
} // namespace Zyk

namespace Vantorin::QX
{
class ChannelComponent;
class ChannelGroupComponent;
class ChannelInspector;
} // namespace Vantorin::QX

namespace Vantorin::Quillon
{

class KVBrowserBaseComponent;
class KVChannelComponent;
class KVClipboardCommands;
class KVMixerSettings;
class KVWorkspaceParams;
class KVPermisssionsComponent;
class SonalyxClientComponent;

class KVMixerComponent : public QX::ControlPanel, public MixerPanel
{
    ZYK_DECLARE_CLASS(KVMixerComponent, QX::ControlPanel)

    // The channel groups by index, as the meter packets and the loops over groups name them.
    enum GroupIndex : Zyk::int32
    {
        kLine = 0,
        kReturn,
        kFxReturn,
        kTalkback,
        kAux,
        kFxBus,
        kSub,
        kMain,
        kMono,
        kGroupCount
    };

    static constexpr Zyk::int32 kMeterModeTag = 0x6D6D6F64;    // 'mmod'
    static constexpr Zyk::int32 kPlenScrollTag = 0x70737363;   // 'pssc'
    static constexpr Zyk::int32 kSpectrumModeTag = 0x6673646D; // 'fsdm'
    static constexpr Zyk::int32 kShowPresetsTag = 0x70727362;  // 'prsb'
    static constexpr Zyk::int32 kSideChainSourceTag = 308;     // "scdetect" of each input
    static constexpr Zyk::int32 kSecondInputMeterBlock = 2;    // "metermode" that shows group 9

    // Builds the template's tree below the panel; a template the definitions lack builds nothing.
    KVMixerComponent(const char* templateName = "", const char* viewName = "",
                     const char* workspaceName = "");
    KVMixerComponent(const KVMixerComponent& other);
    ~KVMixerComponent() override;

    Object* clone() const override { return new KVMixerComponent(*this); }

    const Zyk::CString& getTemplateName() const { return templateName; }
    // Null for an index outside the table or a group the template lacks.
    QX::ChannelGroupComponent* getChannelGroup(Zyk::int32 index) const;
    // MixerPanel
    QX::ControlPanel& getControlPanel() override { return *this; }
    PanelWorkspace& getWorkspace() override { return workspace; }
    // The groups the editor shows strips of, in order: the channel groups the template has.
    std::vector<Zyk::Component*> getStripGroups() const override;
    // Every channel strip of the groups in index order, filled at initialisation.
    const std::vector<KVChannelComponent*>& getChannels() const { return channels; }
    KVPermisssionsComponent* getPermissions() const { return permissions; }
    // This mixer's local settings, the child "mixersettings"; null before initialisation. Kept
    // as a reference because the strips read it where the mixer's changes arrive too.
    KVMixerSettings* getMixerSettings() const override { return mixerSettings; }
    // The preset browser, the child "Browser"; null before initialisation.
    KVBrowserBaseComponent* getBrowser() const;
    QX::ChannelInspector* findChannelInspector(const Zyk::String& name) const;
    // "metermode": 2 shows the inputs' second meter block.
    Zyk::int32 getMeterMode();
    // The local peak-hold setting, on the strips of the inputs and the output buses.
    void setPeakHold(bool on) override;
    // Enables or disables the parameter of that name on every channel of the group.
    void setChannelParamEnabled(QX::ChannelGroupComponent* group, const Zyk::CString& name, bool enabled);

    // The mixer's 'perm' record: kept by the permissions component; all mixes allowed unlock
    // the permissions page, a changed record without them locks it.
    virtual void applyPermissions(const PermissionRecord& record);
    virtual void createChannelInspectors();
    virtual bool usesAlternateLayout() const { return false; }
    // An aux, FX, sub, main or mono bus is focused in "ChannelInspector" in high definition.
    virtual bool focusedChannelIsBus() const;
    // The device the panel is connected to lives in this process (a demo mixer).
    bool isDemoDevice() const override;

    // A decoded meter packet of the mixer, applied to the strips (levels, gain reduction) or
    // the faders ('fdrs').
    void dispatchMeters(const void* record, std::size_t length);

    // The measurement client that serves this mixer, or null; set by the measurement client
    // manager (not held: the manager clears it before the client goes). Each descendant of the
    // panel, breadth first, is told with "SetSonalyxClient"; the panel signals "propertyChanged"
    // ("isSonalyxAvailable").
    void setSonalyxClient(SonalyxClientComponent* client) override;
    SonalyxClientComponent* getSonalyxClient() const { return sonalyxClient; }
    // The name of the mixer connected, as its measurement server is named after it; empty when
    // not connected.
    Zyk::String getDeviceName() const override;
    // IControlPanel: the panel registers with the measurement client manager while connected.
    Zyk::tresult connect(QX::IServerDescription* description) override;
    Zyk::tresult disconnect(bool sendUnsubscribe) override;
    // Synchronised: an on-mixer list the connection's listing left empty lists anew (a
    // listing that reached the mixer before the subscription was refused).
    void onSynchronize(QX::MessageAttributes& message) override;
    // "sonalyxClient" answers the measurement client (none without one); other names as the panel.
    Zyk::ObjectNode* findChild(const Zyk::String& name) const override;

    // IComponent
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    // A panel that stops answers Command+C and Command+V no more.
    Zyk::tresult terminate() override;
    // IObserver
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    // A change made here (the mixer's echo comes without one): the room-analysis button
    // ("global" "sonalyxwizardactive") goes to the measurement client, then as the panel sends it.
    bool paramChanged(Zyk::IParameter* parameter) override;
    // The mixers' model could not be read, then the panel's own reasons.
    std::string getOpenFailure() const override;
    // IObject: "mixerType", "isSonalyxAvailable", "scrimPlench", "deviceType", then the panel's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    // IController: a name up to its first "." that names a channel group answers the group, the
    // item model of its channels for the skin's lists ("line", "aux.strips"); "mastersection",
    // "mutegroup" and "global" answer those children as the controllers of the editor's
    // sections; others as the panel's.
    Zyk::IUnknown* getObject(const Zyk::CString& name) override;
    // IViewFactory: "Editor" is the editor form inside a window size guard of its size, which
    // follows its parent's edges; the editor form's own views (kvmixerviews.h); other names as
    // the panel's.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;
    // The workspace window showing the preset browser; a second press of the header's PRESETS
    // ("showPresets") brings the open one to the front. Null without a browser.
    Zyk::Window* openPresetBrowser();
    // The window class of the preset browser: the consoles' "Browser"; the racks show their own.
    virtual const char* getBrowserWindowClass() const { return "Browser"; }
    // Opening a perspective of the channel editor ("Plenstrip", "PlenstripAux") in the workspace
    // is a workspace event of kind kPerspectiveOpens with the arguments of its opening.
    static constexpr Zyk::int32 kPerspectiveOpens = 1;
    // A workspace event of the channel editor's perspectives: as it opens, its "scrollOffset"
    // argument scrolls the editor ("plenChannelScroll"); answers "duration", the seconds its
    // opening animation takes. Other perspectives and kinds are not the panel's.
    bool handleWorkspaceEvent(Zyk::int32 kind, const char* perspective, const Zyk::IAttributes* arguments,
                              Zyk::IAttributes* answer);

    // IStorable: the scene, named after its file ("preset_name") when it is saved into one.
    bool saveToStream(Zyk::IStream& stream) const override;
    // IStorable: without a device or on a demo mixer the mirror loads the scene; a real mixer
    // is sent it as "presets/load.scene" and resynchronises (false when the upload cannot start).
    bool loadFromStream(Zyk::IStream& stream) override;

protected:
    void onMeterPacket(const QX::Packet& packet) override;
    void onBinaryPacket(const QX::Packet& packet) override;

    // Makes one inspector over the named groups (comma-separated) and focuses its first channel.
    void createChannelInspector(const char* name, const char* groups, bool focusFollowsSelection);
    // The preset browser of the panel's kind (the console's; the rack panel makes its own).
    virtual Zyk::SharedPtr<KVBrowserBaseComponent> makeBrowser();
    // Starts or stops observing the parameter's changes; nothing for null.
    void observe(Zyk::IParameter* parameter, bool on);

private:
    Zyk::String familyName;
    QX::ChannelGroupComponent* groups[kGroupCount] = {};
    std::vector<KVChannelComponent*> channels;
    KVPermisssionsComponent* permissions = nullptr;
    KVMixerSettings* mixerSettings = nullptr; // a child, not counted
    Zyk::MutableCString templateName;
    Zyk::int32 plenScrollPosition = 0;
    Zyk::int32 plenScrollRange = 0;
    Zyk::IParameter* highDef = nullptr; // of the child "global"; observed, not counted
    Zyk::IParameter* plenScroll = nullptr;
    // Its windows; a perspective that opens in it is a workspace event.
    PanelWorkspace workspace{[this](const char* className, const Zyk::IAttributes* arguments)
                             { handleWorkspaceEvent(kPerspectiveOpens, className, arguments, nullptr); }};
    SonalyxClientComponent* sonalyxClient = nullptr;
    // Command+C and Command+V reach the panel's clipboards through it while the panel lives.
    Zyk::SharedPtr<KVClipboardCommands> clipboardCommands;
    // The workspace's "WindowHeight", published while the panel runs.
    Zyk::SharedPtr<KVWorkspaceParams> workspaceParams;

    void buildTree();
    void createBrowser();
    void findGroups();
    void addPanelParameters();
    void limitSideChainSources();
    void fillChannels();
    // With individual aux mixes, "ChannelInspectorAux" shows the first aux mix the panel may change.
    void focusFirstAllowedAux();
    // "StoredPreset": the open browser lists anew when the stored kind is the one it shows.
    void onStoredPreset(Zyk::IMessage& message);
    bool uploadScene(Zyk::IStream& stream);
};

} // namespace Vantorin::Quillon
