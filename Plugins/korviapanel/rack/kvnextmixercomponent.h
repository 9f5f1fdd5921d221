// KVNextMixerComponent: the control panel of a rack mixer. It is a console panel whose channel
// strips share one fader bank that shows the main mix or any aux or FX send ("flexSource", the
// script property "chanStripFader" names the parameter every strip fader shows), with the rack's
// own channel inspectors, the selection and link rules of its strips, and the mixer's
// permission record applied (renaming channels is allowed or not by the record).
//
// It is the delegate of its Wi-Fi setup (the child "NetworkSetupManager"): it lists the networks
// the mixer reports and sends the mixer's join request, with the password, to its own mixer only.
//
// The R32 and R16 models (kvrackmodels.h) derive from it. Its preset browser is the rack's
// (kvnextbrowsercomponent.h). Created by the class factory; main thread only.
#pragma once

#include "Plugins/korviapanel/mixer/kvmixercomponent.h"
#include "Plugins/korviapanel/rack/flexsource.h"
#include "Plugins/korviapanel/setup/networksetupmanager.h"

namespace Vantorin::Quillon
{

class KVNextMixerComponent : public KVMixerComponent, public NetworkSetupManager::Delegate
{
    ZYK_DECLARE_CLASS(KVNextMixerComponent, KVMixerComponent)

    static constexpr Zyk::int32 kFlexSourceTag = 200;
    static constexpr Zyk::int32 kShowExtChannelsTag = 201;
    static constexpr Zyk::int32 kGeqMainMonoTabTag = 202;
    // "flexSourceList": the mixes by name, each entry's value that of "flexSource" choosing it;
    // the forms show and choose the flex source through it.
    static constexpr Zyk::int32 kFlexSourceListTag = 211;
    // "rackPage": what the editor shows beside the group page, the strips or one of the
    // mixer's setup pages (its Wi-Fi networks, its firmware update); the panel's own, never
    // sent.
    static constexpr Zyk::int32 kRackPageTag = 212;
    enum RackPage : Zyk::int32
    {
        kStripsPage = 0,
        kWifiPage = 1,
        kFirmwarePage = 2
    };
    static constexpr Zyk::int32 kSelectTag = 12;
    static constexpr Zyk::int32 kMuteTag = 17;
    static constexpr Zyk::int32 kLinkTag = 20;
    // The mixer's list changed: the Wi-Fi setup rebuilds its list this much later.
    static constexpr Zyk::int64 kWifiRefreshDelayMs = 10000;
    static constexpr const char* kNetworkChangeRequest = "requestNetworkChange";

    explicit KVNextMixerComponent(const char* templateName = "");
    // Refers to its own copies of the mixer parameters, observing none of them.
    KVNextMixerComponent(const KVNextMixerComponent& other);
    ~KVNextMixerComponent() override;

    Object* clone() const override { return new KVNextMixerComponent(*this); }

    // The model's analog aux sends and inputs: the sizes of "aux" and "line" unless the model
    // has digital-only channels.
    virtual Zyk::int32 numAnalogAuxSends() const;
    virtual Zyk::int32 numAnalogInputs() const;

    // "flexSource" with the template's aux and FX send counts.
    FlexSource getFlexSource() const;
    // The graphic EQ of a bus (main, an aux with one, mono), or null.
    Zyk::Component* findGeqForChannel(const Zyk::Component* channel) const override;
    // For a child of "fxbus", the child of "fx" at its index; null for any other channel.
    Zyk::Component* findFxForBus(const Zyk::Component* channel) const override;

    // The channel groups, then the user and the automatic DCA filter groups.
    std::vector<Zyk::Component*> getStripGroups() const override;
    void applyPermissions(const PermissionRecord& record) override;
    void createChannelInspectors() override;
    // The rack's preset browser, and the window class of its form.
    Zyk::SharedPtr<KVBrowserBaseComponent> makeBrowser() override;
    const char* getBrowserWindowClass() const override { return "BrowserNext"; }

    // IComponent
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    // IObserver: selection, link, mute-all, high definition, the mixer's network list and the
    // permissions.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    // IObject: the rack forms' properties ("chanStripFader", "hasFlex", "numAuxSends", ...),
    // then the console panel's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    // IParamObserver: the flex source and the graphic-EQ tab, then the mirror's handling.
    bool paramChanged(Zyk::IParameter* parameter) override;
    // IController: "DCAGroupManager", "NetworkSetupManager" and "firmwareupdate", the
    // controllers of the group page and the setup pages; then the console panel's.
    Zyk::IUnknown* getObject(const Zyk::CString& name) override;
    // IViewFactory: the channel strips' faders, pans and widths show the flex source's mix.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;

    NetworkSetupManager* getNetworkSetup() const { return networkSetup; }
    // NetworkSetupManager::Delegate: every network with a name that the mixer lists, all
    // usable; the join request to this panel's mixer (false when it did not go out: not
    // connected to one, or the network library refused it).
    bool fillNetworks(NetworkSetupManager& manager, NetworkSetupManager::WifiMap& networks,
                      Zyk::int32& commonMark) override;
    bool joinNetwork(NetworkSetupManager& manager, const Zyk::String& ssid,
                     const Zyk::String& password) override;
    bool endJoin(NetworkSetupManager&) override { return true; }

private:
    Zyk::IParameter* flexSource = nullptr;
    Zyk::IParameter* flexSourceList = nullptr;
    Zyk::IParameter* activeNetwork = nullptr;
    Zyk::IParameter* muteAllOn = nullptr;
    Zyk::IParameter* wifiList = nullptr;
    Zyk::IParameter* wifiStrengthList = nullptr;
    Zyk::IParameter* wifiLockList = nullptr;
    NetworkSetupManager* networkSetup = nullptr; // a child
    bool observing = false;                      // the original panel, not a copy

    // The mixer's parameters the panel keeps, found in its own tree.
    void findMixerParameters();
    void observeChannels(bool on);
    void signalPropertyChanged();
    Zyk::int32 countChildrenOf(const char* groupName) const;
    Zyk::Component* childOf(const char* groupName, Zyk::int32 index) const;
    Zyk::Component* focusOf(const char* inspectorName) const;
    void setFlexSource(Zyk::int32 value);
    void selectFirstChannel();
    // The DCA filter groups' manager, "DCAGroupManager", once.
    // The rack's four preset clipboards: the mix of a bus, its graphic EQ, its effect, a channel.
    void createClipboards();
    void createGroupManager();
    // The channel info page's controller, "ChannelInfo", once.
    void createChannelInfo();

    void onFlexSourceChanged();
    // The main mix, then the aux sends and the FX sends of the template, selecting the mix
    // that "flexSource" shows.
    void fillFlexSourceList();
    void addRackPages();
    void onFlexSourceChosen();
    void onGeqTabChanged();
    void onHighDefOn();
    void onMuteAllChanged();
    void onPermissionsChanged();
    // A channel's select turned on: the others go off, a linked partner comes along.
    void applySelectionRule(KVChannelComponent& channel);
    void applyLinkRule(KVChannelComponent& channel);
    void followFlexFocus(KVChannelComponent& channel);
    KVChannelComponent* channelWithParameter(Zyk::ISubject* subject, Zyk::int32 tag) const;
    // The GEQ component name answered by "GEQAssign" and "MonoGEQAssign".
    void answerGeq(Zyk::Variant& value, const Zyk::Component* channel) const;
};

} // namespace Vantorin::Quillon
