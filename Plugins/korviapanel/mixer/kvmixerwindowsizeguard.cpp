/*
 * Keeps a mixer panel's window within the height of its monitor by stepping a shared workspace
 * parameter down. Attaching the view looks the parameter up, applies its height and posts a first
 * check; a later size change posts another. The checks come back through notify as messages, which
 * also receives the parameter's own changes. A step down therefore resizes the window, the resize
 * posts the next check, and the loop ends once the window fits or the setting is below 1.
 */
#include "Plugins/korviapanel/mixer/kvmixerwindowsizeguard.h"
#include "Plugins/korviapanel/mixer/kvworkspaceparams.h"

#include "framework/core/messaging/message.h"
#include "platform/base/icontroller.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/idesktop.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_HIDDEN(KVMixerWindowSizeGuard, UserControl)

namespace
{

constexpr char kCheckHeight[] = "checkWindowHeight";
constexpr char kCheckPosition[] = "checkWindowPosition";

} // namespace

KVMixerWindowSizeGuard::KVMixerWindowSizeGuard(const Rect& size) : UserControl(size) {}

KVMixerWindowSizeGuard::~KVMixerWindowSizeGuard()
{
    // The parameter belongs to the workspace and can outlive this view, so it must not keep a
    // pointer to it.
    observeWindowHeight(false);
}

void KVMixerWindowSizeGuard::observeWindowHeight(bool on)
{
    // Before a setting has been found there is no subject and the call does nothing, which lets
    // the destructor and the first lookup call it freely.
    UnknownPtr<ISubject> subject(windowHeight.get());
    if (!subject)
        return;
    if (on)
        subject->addObserver(static_cast<IObserver*>(this));
    else
        subject->removeObserver(static_cast<IObserver*>(this));
}

bool KVMixerWindowSizeGuard::needsSmallerHeight(const Rect& window, const Rect& workArea, bool hasSetting,
                                                int32 setting)
{
    // Equal heights count as fitting. A window of 900 in a work area of 860 steps down from
    // setting 2 to 1, but at setting 0 it stays as it is.
    if (workArea.getHeight() >= window.getHeight())
        return false;
    return hasSetting && setting >= 1;
}

void KVMixerWindowSizeGuard::findWindowHeight()
{
    IUnknown* published = GetObjectTable().getObjectByUrl(kCustomParamsPath);
    UnknownPtr<IController> params(published);
    if (!params)
        return;
    // Leaves the old parameter before the pointer is replaced; a second lookup would otherwise
    // leave a stale registration or add a double one.
    observeWindowHeight(false);
    windowHeight = SharedPtr<IParameter>(params->findParameter(CString(kWindowHeightParam)));
    // Null when the published object is of another class; the setting is then still stepped, but
    // followWindowHeight leaves the window's size alone.
    workspaceParams = SharedPtr<KVWorkspaceParams>(unknown_cast<KVWorkspaceParams>(published));
    observeWindowHeight(true);
}

void KVMixerWindowSizeGuard::followWindowHeight()
{
    Window* window = findWindow();
    // The pixel height comes from workspaceParams, so it counts only while the observed parameter
    // is that object's own.
    if (!window || !workspaceParams || workspaceParams->getWindowHeight() != windowHeight.get())
        return;
    const int32 height = workspaceParams->getWindowPixels();
    // Resizing only on a real difference keeps a repeated change message from starting another
    // round of size checks.
    if (height != window->getHeight())
        window->setSize(window->getWidth(), height);
}

void KVMixerWindowSizeGuard::post(const char* id, int32 delay)
{
    (new Message(id))->post(static_cast<IObserver*>(this), delay);
}

void KVMixerWindowSizeGuard::onAttached(const GUIViewEvent&)
{
    findWindowHeight();
    followWindowHeight();
    // Posted rather than called, so the check runs after attaching has finished and sees the
    // height just applied.
    post(kCheckHeight, kAttachDelayMs);
}

void KVMixerWindowSizeGuard::onSize(Point size)
{
    UserControl::onSize(size);
    Rect window;
    // A view of no height or outside a window has nothing to check.
    if (size.y != 0 && getWindowRect(window))
        post(kCheckHeight, kSizeDelayMs);
}

void KVMixerWindowSizeGuard::notify(ISubject* subject, IMessage& message)
{
    // Compared as ISubject pointers, because the parameter's other interfaces may have different
    // addresses. Other messages from the parameter end here.
    if (subject && windowHeight && subject == UnknownPtr<ISubject>(windowHeight.get()).get())
    {
        if (isMessage(message, "changed"))
            followWindowHeight();
    }
    else if (isMessage(message, kCheckHeight))
        checkWindowHeight();
    else if (isMessage(message, kCheckPosition))
        checkWindowPosition();
}

void KVMixerWindowSizeGuard::checkWindowHeight()
{
    Rect window;
    if (!getWindowRect(window))
        return;
    // The centre decides which monitor counts when the window spans two: left 100 and width 800
    // give x = 500.
    const Point centre{window.getWidth() / 2 + window.left, window.getHeight() / 2 + window.top};
    Rect workArea;
    if (!getWorkArea(centre, workArea))
        return;
    Variant setting;
    if (windowHeight)
        windowHeight->getValue(setting);
    if (!needsSmallerHeight(window, workArea, windowHeight != nullptr, setting.asInt()))
        return;
    // The test above has already ruled out a missing parameter, so no further null check is
    // needed.
    windowHeight->decrement();
    // The delay lets the new height take effect before the position is judged.
    post(kCheckPosition, kPositionDelayMs);
}

Window* KVMixerWindowSizeGuard::findWindow() const
{
    const View* host = View::fromIView(getView());
    return host ? host->getWindow() : nullptr;
}

bool KVMixerWindowSizeGuard::getWindowRect(Rect& rect) const
{
    const Window* window = findWindow();
    if (!window)
        return false;
    rect = window->getFrame();
    return true;
}

bool KVMixerWindowSizeGuard::getWorkArea(Point where, Rect& workArea) const
{
    IDesktop& desktop = GetDesktop();
    const int32 monitor = desktop.findMonitor(where);
    // A negative index means no monitor holds the point; the size is then not asked for and the
    // caller changes nothing.
    return monitor >= 0 && desktop.getMonitorSize(workArea, monitor, IDesktop::kWorkArea);
}

void KVMixerWindowSizeGuard::moveWindowIntoView()
{
    if (Window* window = findWindow())
        window->moveIntoView();
}

void KVMixerWindowSizeGuard::checkWindowPosition()
{
    Rect window;
    // Only the top edge is tested: a top of -20 moves the window, a top of 0 does not.
    if (getWindowRect(window) && needsMoveIntoView(window))
        moveWindowIntoView();
}

} // namespace Vantorin::Quillon
