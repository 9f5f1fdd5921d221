// LaunchPanel: the program's launcher, the one concrete control-panel manager. Its component is
// "Launcher"; it lists the servers it accepts (through its DeviceFilter a network duplicate of a
// locally connected device is left out), keeps the launcher window's "Always On Top" in the
// user settings (section "View", "alwaysOnTop"), answers the device tabs' families for the
// panel windows, and handles the "View" commands: show and hide the launcher, show and close
// all devices, always on top, "WDM Setup" (enabled while the bus device manager has a bound
// family); "OHCI Info" opens the window that the theme binds to it. Its child "OHCIInfo" holds the FireWire
// controller report.
//
// A component singleton under the root, made when the application asks for its launcher. Main
// thread only.
#pragma once

#include "app/launcher/controlpanelmanager.h"
#include "framework/components/application/componentsingleton.h"

namespace Vantorin::QX
{

class DeviceFilter;

class LaunchPanel : public ControlPanelManager, public Zyk::ComponentSingleton<LaunchPanel>
{
    ZYK_DECLARE_CLASS(LaunchPanel, ControlPanelManager)

    static constexpr const char* kName = "Launcher";
    static constexpr const char* kViewCategory = "View";
    static constexpr const char* kSettingsSection = "View";
    static constexpr const char* kAlwaysOnTopKey = "alwaysOnTop";
    static constexpr const char* kWorkspace = "qxapp";

    LaunchPanel();
    ~LaunchPanel() override;
    Object* clone() const override { return new LaunchPanel; }

    DeviceFilter& getFilter() const { return *filter; }
    bool isAlwaysOnTop() const { return alwaysOnTop; }
    // Keeps the launcher's window (when it is open) above the others while "Always On Top" is on.
    void applyAlwaysOnTop();

    // The presentation's start, then the stored "Always On Top" (with the workspace "qxapp"),
    // and the device tabs follow the list.
    void start() override;
    void stop() override;

    std::string familyNameOf(ControlPanelItem& item) override;

    // "application": the application, whose menus the launcher's top bar shows.
    Zyk::IUnknown* getObject(const Zyk::CString& name) override;
    // "NetworkList": the device list, one row form per listed entry.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;
    // "alwaysOnTop", then the manager's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    bool checkCommandCategory(const Zyk::CommandMsg& message) override;
    // The "View" commands, then the manager's.
    bool interpretCommand(const Zyk::CommandMsg& message) override;

protected:
    // Servers that name their connection, or network servers.
    bool acceptServer(ServerDescription& description) override;

private:
    DeviceFilter* filter; // a child
    bool alwaysOnTop = false;
    bool observedByTabs = false;

    static bool hasWorkspace();
    bool interpretViewCommand(const Zyk::CommandMsg& message, bool& handled);
    void toggleAlwaysOnTop();
};

} // namespace Vantorin::QX
