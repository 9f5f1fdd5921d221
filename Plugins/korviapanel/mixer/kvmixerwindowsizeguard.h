// KVMixerWindowSizeGuard: an invisible view around a mixer panel's editor that keeps the
// panel's window on its monitor. The window's height follows the workspace setting
// "WindowHeight" (a stepped parameter of the panel's workspace); when the window is taller
// than the work area of the monitor that holds its centre, the guard steps the setting down
// (the window shrinks, and its size change brings the next check) until it fits or the
// setting is at its lowest step, and after each step moves a window whose top edge is above
// the screen back into view. Without the setting it changes nothing. When the setting is the
// panels' own (KVWorkspaceParams), the window takes the height of its step as the guard is
// attached and whenever the setting changes.
//
// The window and monitor queries are the GUI library's (the host view's window and the
// desktop's monitors); the guard asks them through the three protected operations. Owned by
// its host view; main thread only (the checks run as posted messages).
#pragma once

#include "framework/components/gui/usercontrol.h"
#include "platform/base/iparameter.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{
class Window;
}

namespace Vantorin::Quillon
{
class KVWorkspaceParams;
}

namespace Vantorin::Quillon
{

class KVMixerWindowSizeGuard : public Zyk::UserControl
{
    ZYK_DECLARE_CLASS(KVMixerWindowSizeGuard, Zyk::UserControl)

    static constexpr const char* kCustomParamsPath = "://Workspace/Korvia/Korvia/CustomParams";
    static constexpr const char* kWindowHeightParam = "WindowHeight";
    static constexpr Zyk::int32 kAttachDelayMs = 0;
    static constexpr Zyk::int32 kSizeDelayMs = 1;
    static constexpr Zyk::int32 kPositionDelayMs = 10;

    explicit KVMixerWindowSizeGuard(const Zyk::Rect& size = {});
    ~KVMixerWindowSizeGuard() override;

    // The rules, apart from the window system: a window that does not fit its work area steps
    // a setting that is 1 or more down; a window above the screen is moved into view.
    static bool needsSmallerHeight(const Zyk::Rect& window, const Zyk::Rect& workArea, bool hasSetting,
                                   Zyk::int32 setting);
    static bool needsMoveIntoView(const Zyk::Rect& window) { return window.top < 0; }

    // The posted checks ("checkWindowHeight", "checkWindowPosition").
    void checkWindowHeight();
    void checkWindowPosition();
    Zyk::IParameter* getWindowHeight() const { return windowHeight.get(); }
    // Looks the workspace setting up (as when the view is attached) and follows its changes.
    void findWindowHeight();

    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

protected:
    // The window's rectangle on the desktop; false without a window.
    virtual bool getWindowRect(Zyk::Rect& rect) const;
    // The work area of the monitor that holds the point; false when no monitor does.
    virtual bool getWorkArea(Zyk::Point where, Zyk::Rect& workArea) const;
    virtual void moveWindowIntoView();
    // The window takes the height of the setting's step, when the setting is the panels' own.
    void followWindowHeight();

    void onAttached(const Zyk::GUIViewEvent& event) override;
    void onSize(Zyk::Point size) override;

private:
    Zyk::SharedPtr<Zyk::IParameter> windowHeight; // observed
    Zyk::SharedPtr<KVWorkspaceParams> workspaceParams;

    void observeWindowHeight(bool on);

    Zyk::Window* findWindow() const;

    void post(const char* id, Zyk::int32 delay);
};

} // namespace Vantorin::Quillon
