// NetworkSetupManager: the panel side of a mixer's Wi-Fi setup page. It keeps the wireless
// networks the mixer reports, sorted by name, as the list "wifiList" for the page; picking one
// opens the password pop-up ("showPassword", "needsPassword" for a secured network); "Join"
// hands the network name and password to its owner's Delegate, which sends the mixer the
// request, and shows "joinNetworkMessage" ("networkChanging") for 10 s. It knows nothing of the
// wire: the owner (the rack panel) lists the networks and sends the request.
//
// The typed password lives only in "password" (never stored), goes to the delegate once and is
// cleared when the pop-up closes, whether the join went out or not.
//
// The page's form reads "hasWifi" and "networkChanging" as integer parameters (0 or 1) that
// follow the properties of those names; they never leave the panel.
//
// Owned by its panel as the child "NetworkSetupManager"; the owner sets the delegate and clears
// it before it goes. Main thread only: timer ticks, commands, list and edit-box events.
#pragma once

#include "framework/components/component.h"
#include "framework/components/gui/listviewmodel.h"
#include "framework/components/idleclient.h"
#include "framework/components/paramcontainer.h"
#include "platform/zykgui/views/ieditcontrolhost.h"

#include <map>
#include <string>

namespace Vantorin
{

class NetworkSetupManager : public Zyk::Component, public Zyk::IdleClient, public Zyk::IEditControlHost
{
    ZYK_DECLARE_CLASS(NetworkSetupManager, Zyk::Component)

    enum Tag : Zyk::int32
    {
        kShowPasswordTag = 100,
        kSsidTag = 101,
        kPasswordTag = 102,
        kNeedsPasswordTag = 103,
        kJoinNetworkMessageTag = 104,
    };
    static constexpr Zyk::int64 kTimerPeriodMs = 500;
    static constexpr Zyk::int64 kJoinShownMs = 10000;
    static constexpr const char* kCommandCategory = "NetworkSetupManager";
    static constexpr const char* kJoinMessage = "Joining network: ";

    // The list's columns: a margin, the name, the lock, the strength and the usable mark.
    enum Column : Zyk::int32
    {
        kMarginColumn,
        kNameColumn,
        kLockColumn,
        kStrengthColumn,
        kCommonColumn
    };
    static constexpr Zyk::int32 kColumnWidths[] = {20, 476, 40, 40, 40};

    class Wifi : public Zyk::Object
    {
    public:
        Zyk::String name;
        float strength = 0; // percent, 0 to 100
        bool secured = false;
        Zyk::int32 mark = 0;
        bool common = false; // the mark the delegate called usable

        Wifi() = default;
        Wifi(const Zyk::String& name, float strength, bool secured, Zyk::int32 mark)
            : name(name), strength(strength), secured(secured), mark(mark)
        {
        }
        // By name.
        Zyk::int32 compare(const Zyk::Object& other) const override;
        Object* clone() const override { return new Wifi(*this); }
    };
    // Network name (UTF-8) to its Wifi.
    using WifiMap = std::map<std::string, Zyk::SharedPtr<Wifi>>;

    // What the owner does for the manager.
    struct Delegate
    {
        virtual ~Delegate() = default;
        // Fills the map with the visible networks; commonMark: the mark of a usable one.
        virtual bool fillNetworks(NetworkSetupManager& manager, WifiMap& networks,
                                  Zyk::int32& commonMark) = 0;
        // True when the join request went out.
        virtual bool joinNetwork(NetworkSetupManager& manager, const Zyk::String& ssid,
                                 const Zyk::String& password) = 0;
        virtual bool endJoin(NetworkSetupManager& manager) = 0;
    };

    // The list's cells take their pictures by name from the list view's style: "wifiLock" (a
    // secured network), "wifiStrength" (frames from no signal to full, top to bottom) and
    // "wifiArrow" (a network the mixer can join).
    class ListModel : public Zyk::ListViewModel
    {
    public:
        explicit ListModel(NetworkSetupManager& owner);
        // A row per network in the manager's order.
        void rebuild();
        bool isAnyCommon() const { return anyCommon; }
        // The network of a row; null for none.
        Wifi* getWifiAt(Zyk::int32 row) const;
        // Opens the password pop-up for the selected network.
        void onSelectionChanged() override;
        void detach() { owner = nullptr; }
        // The name, dimmed unless the network is usable; the lock; the strength (half opaque
        // unless usable); the usable mark.
        bool drawCell(const Zyk::ItemIndex& index, Zyk::int32 column, const Zyk::ItemDrawInfo& info) override;
        // The strength picture's frame for a strength in percent.
        static Zyk::int32 strengthFrame(float strength, Zyk::int32 frameCount);

    private:
        NetworkSetupManager* owner;
        bool anyCommon = false;
    };

    NetworkSetupManager();
    ~NetworkSetupManager() override;

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Component)

    Delegate* getDelegate() const { return delegate; }
    void setDelegate(Delegate* newDelegate) { delegate = newDelegate; }
    // When set, the list is refreshed at the first timer tick after this time (main loop ticks).
    Zyk::int64 getRefreshDue() const { return refreshDue; }
    void setRefreshDue(Zyk::int64 due) { refreshDue = due; }
    ListModel& getList() { return *list; }
    Zyk::int32 countNetworks() const { return Zyk::int32(networks.size()); }
    Wifi* getNetworkAt(Zyk::int32 index) const;

    // Starts the 500 ms timer.
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    Zyk::tresult terminate() override;
    // Asks the delegate for the networks again.
    void refresh();
    // Hands "ssid" and "password" to the delegate, then closes the pop-up.
    void join();
    // Closes the pop-up and forgets the typed password.
    void endJoin();
    // The network the user picked in the list.
    void selectNetwork(const Wifi& wifi);

    // "hasWifi", "hasContent", "anyCommonWifi", "networkChanging"; then the component's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    // IController: the manager's parameters, then "hasWifi" and "networkChanging".
    Zyk::IParameter* findParameter(const Zyk::CString& name) override;
    // "NetworkSetupManager": "Join" and "Cancel", which the module defines at its start.
    bool checkCommandCategory(const Zyk::CommandMsg& message) override;
    bool interpretCommand(const Zyk::CommandMsg& message) override;
    // The commands' handlers: join, endJoin (nothing for a check-only request).
    bool onJoinCommand(const Zyk::CommandMsg& message);
    bool onCancelCommand(const Zyk::CommandMsg& message);
    // Return in the "password" box joins while it holds text.
    bool onEditControlEvent(const Zyk::EditControlEvent& event, const Zyk::CString& controlName) override;

protected:
    void onIdleTimer() override;

private:
    Delegate* delegate = nullptr;
    Zyk::SharedPtr<ListModel> list;
    std::vector<Zyk::SharedPtr<Wifi>> networks;
    Zyk::int64 refreshDue = 0;
    Zyk::int64 joinStarted = 0;
    Zyk::ParamContainer formParams;

    Zyk::String textOf(Zyk::int32 tag);
    void setValue(Zyk::int32 tag, const Zyk::Variant& value, bool notify);
    void signalPropertyChanged();
};

} // namespace Vantorin
