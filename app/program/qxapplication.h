// QXApplication: the program's application. It names the program ("qxapp", "Consolo NX"),
// offers the launcher's three menus ("FILE", "SETTINGS", "DEMO"; the developer entries only
// when the file "developermode" is in the application's settings folder), starts the program's
// managers in a fixed order once the kernel starts it (the launcher, the device families, the
// demo mixers) and stops them in the opposite order, and opens the launcher as its first window.
//
// One per process, made by createApplication and owned by the root. Main thread only.
#pragma once

#include "framework/components/application/application.h"

namespace Zyk
{
struct IContextMenu;
}

namespace Vantorin::QX
{

class ControlPanelManager;

class QXApplication : public Zyk::Application
{
    ZYK_DECLARE_CLASS(QXApplication, Zyk::Application)

public:
    static constexpr const char* kVendor = "Vantorin";
    static constexpr const char* kTitle = "Consolo NX";
    static constexpr const char* kVersion = "1.6.0.30286";
    static constexpr const char* kDeveloperModeFile = "local://$appsettings/developermode";
    static constexpr const char* kFileMenu = "fileMenu";
    static constexpr const char* kSettingsMenu = "settingsMenu";
    static constexpr const char* kDemoMenu = "demoMenu";

    // The launcher the program shows: the launch panel, a singleton under the root.
    static ControlPanelManager& getLauncher();
    // The launcher when it exists.
    static ControlPanelManager* peekLauncher();

    // The plug-in folder the program scans; empty: the one beside the executable.
    static void setPlugInFolder(const Zyk::String& folder);

    QXApplication();

    bool isDeveloperMode() const { return developerMode; }

    bool startup() override;
    bool shutdown() override;
    void openMainWindow(const Zyk::ArgumentList& arguments) override;
    void extendMenu(Zyk::IUnknown* menu, const Zyk::CString& menuName) override;
    // "extendMenu" from a menu parameter; the launcher's "propertyChanged".
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    // The tray icon's menu ("NotifyIconContextMenu").
    Zyk::tresult appendContextMenu(Zyk::IContextMenu& menu) override;

    void openLauncher();

private:
    bool developerMode = false;
};

// Makes the application (the root owns it) and its launcher.
void createApplication();

} // namespace Vantorin::QX
