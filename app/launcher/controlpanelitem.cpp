/*
 * Takes one launcher row from a click to a shown editor window. open() creates and connects the
 * panel plug-in if there is none; the panel's change messages come back through notify(), and once
 * its state is completed a pending request calls open() again, which shows the window.
 * createPanel() makes the panel first and then the window, and teardown goes the other way. Both
 * pointers are null while there is nothing to use, so methods test them before use.
 */
#include "app/launcher/controlpanelitem.h"

#include "app/launcher/controlpanelmanager.h"
#include "app/windows/programwindows.h"
#include "framework/components/application/alert.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/messaging/message.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/base/icomponent.h"
#include "platform/base/iviewfactory.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(ControlPanelItem, NetworkItem)

namespace
{

std::string textOf(const String& text, uint32 encoding)
{
    MutableCString converted(text, encoding);
    return converted.str() ? converted.str() : "";
}

std::string asciiOf(const String& text)
{
    return textOf(text, kEncodingASCII);
}

} // namespace

ControlPanelItem::ControlPanelItem(ServerDescription* description, bool incompatible)
    : NetworkItem(description), incompatible(incompatible)
{
    ParamContainer& params = getParams();
    IParameter* frameTitle = params.addString("frameTitle", kFrameTitle);
    if (description)
        frameTitle->setValue(Variant(description->getTitle()), false);
    params.addParam("openWindow", kOpenWindow);
}

ControlPanelItem::~ControlPanelItem()
{
    // The window goes first, since its editor view comes from the panel through createView().
    releaseWindow();
    releasePanel(false);
}

tresult ControlPanelItem::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IControlPanelItem, iid, object)
    return NetworkItem::queryInterface(iid, object);
}

ControlPanelManager* ControlPanelItem::getPanelManager() const
{
    return unknown_cast<ControlPanelManager>(static_cast<IObject*>(getManager()));
}

int32 ControlPanelItem::getSyncState() const
{
    // A live panel answers for itself. Without one, an incompatible server reports the same state
    // as a failed synchronization.
    if (panel)
        return panel->getSyncState();
    return incompatible ? IControlPanel::kSyncFailed : IControlPanel::kSyncNone;
}

std::string ControlPanelItem::getSyncFailure() const
{
    UnknownPtr<IObject> state{panel};
    Variant reason;
    if (!state || !state->getProperty(reason, CString("syncFailure")))
        return {};
    const std::string text = asciiOf(reason.asString());
    // An empty reason stays empty, without the prefix, so callers can test the result for
    // emptiness.
    return text.empty() ? text : kSyncFailedText + text;
}

std::string ControlPanelItem::getSyncRefusal() const
{
    UnknownPtr<IObject> state{panel};
    Variant refused;
    Variant reason;
    // The same "syncFailure" text that getSyncFailure() reads, but without its prefix and only
    // while "syncRefused" is not zero.
    if (!state || !state->getProperty(refused, CString("syncRefused")) || refused.asInt() == 0 ||
        !state->getProperty(reason, CString("syncFailure")))
        return {};
    return asciiOf(reason.asString());
}

bool ControlPanelItem::isSynchronized()
{
    return panel && panel->getSyncState() == IControlPanel::kSyncCompleted;
}

void ControlPanelItem::onIdle()
{
    if (panel)
        panel->idle();
}

void ControlPanelItem::onClick(int32)
{
    open();
}

void ControlPanelItem::onNetworkError(int32 code)
{
    if (panel)
        panel->handleNetworkEvent(code);
}

bool ControlPanelItem::canRemove()
{
    UnknownPtr<IComponent> component{panel};
    return !component || component->canTerminate();
}

void ControlPanelItem::open()
{
    if (incompatible)
        return;
    // The time is taken before the synchronization test, so a click that only starts the
    // connection counts as use too.
    lastUsed = int64(GetMainLoop().getTicks());
    if (!isSynchronized())
    {
        // Set before createPanel(), because refuseToOpen() clears it on the way; set afterwards,
        // it would stay on for a refused panel. A further click while the panel is still
        // connecting only sets it again.
        openPending = true;
        createPanel();
        return;
    }
    if (!window)
        return;
    ProgramWindows& windows = ProgramWindows::instance();
    if (!windows.isShown(window))
    {
        // If another item of the same family is already showing, its window is exchanged for this
        // one, so the two do not stand side by side.
        ControlPanelManager* manager = getPanelManager();
        ControlPanelItem* shown = manager ? manager->findShownFamilyItem(*this) : nullptr;
        if (shown && shown != this)
        {
            windows.switchWindow(shown->window, window);
            return;
        }
    }
    windows.show(window, true);
}

bool ControlPanelItem::createPanel()
{
    if (panel || incompatible)
        return panel != nullptr;
    ServerDescription* description = getDescription();
    // Without a description, or with a null class ID in it, the interface ID of IControlPanel
    // serves as the class ID, and it has to pass the same registration test.
    UIDBytes classId = description ? UIDBytes(description->getModelClassId()) : UIDBytes();
    if (classId.isNull())
        classId = IControlPanel::iid;
    // Only a class registered as a control panel may be made from what a peer announced.
    if (!ControlPanelManager::isControlPanelClass(classId))
        return false;
    IControlPanel* made = nullptr;
    if (GetPlugInManager().createInstance(classId, IControlPanel::iid, reinterpret_cast<void**>(&made)) !=
            kResultOk ||
        !made)
        return false;
    // Asked before the panel member is set, so a refused instance never becomes this item's panel;
    // refuseToOpen() releases it itself.
    if (refuseToOpen(made))
        return false;
    panel = made;
    // Observing starts before connect(), so that state changes during connecting reach notify().
    ISubject::addObserver(panel, static_cast<IObserver*>(static_cast<Component*>(this)));
    // Named after the device as the launcher lists it before it starts: the panel keeps its
    // local settings under that name, one place per device.
    if (UnknownPtr<IObject> object{panel}; object && description)
        object->setProperty(CString("name"), Variant::held(description->getTitle()));
    if (UnknownPtr<IComponent> component{panel})
        component->initialize(static_cast<IObject*>(this));
    panel->connect(description);
    openWindow();
    if (ControlPanelManager* manager = getPanelManager())
        manager->onPanelOpened(this);
    // Tested again after the calls above: a panel released during them makes the result false.
    return panel != nullptr;
}

std::string ControlPanelItem::openFailureOf(IControlPanel& panel)
{
    UnknownPtr<IObject> state{&panel};
    Variant reason;
    if (!state || !state->getProperty(reason, CString("openFailure")))
        return {};
    return textOf(reason.asString(), kEncodingUTF8);
}

bool ControlPanelItem::refuseToOpen(IControlPanel* made)
{
    openFailure.clear();
    const std::string reason = openFailureOf(*made);
    if (reason.empty())
        return false;
    GetPlugInManager().releaseInstance(made);
    openPending = false;
    ServerDescription* description = getDescription();
    openFailure = "Cannot open " +
                  (description ? textOf(description->getTitle(), kEncodingUTF8) : windowId()) + ": " + reason;
    Alert::error(String::fromUTF8(openFailure.c_str()));
    return true;
}

std::string ControlPanelItem::windowId() const
{
    return asciiOf(getName());
}

ZYK_BEGIN_GCC12_STRING_BUILDING
void ControlPanelItem::openWindow()
{
    if (window)
        return;
    ControlPanelManager* manager = getPanelManager();
    const char* rootName = RuntimeEnvironment::instance().getApplicationId().str();
    std::string url = std::string("object://") + (rootName ? rootName : "");
    if (manager)
        url += "/" + asciiOf(manager->getName());
    // The address joins the application ID, the manager's name, the list name and the window ID
    // with slashes; without a manager, its part is left out.
    url += std::string("/") + NetworkPresentationManager::kNetworkList + "/" + windowId();
    const std::string group =
        manager ? manager->getWindowGroup() : std::string(ControlPanelManager::kWindowGroup);
    const std::string family = manager ? manager->familyNameOf(*this) : std::string();
    // The window is titled by the entry's "frameTitle" (the server's title).
    String title;
    getParams().findParameterByTag(kFrameTitle)->getString(title);
    window = ProgramWindows::instance().createWindow(windowId(), kEditorForm, url, group, family, this,
                                                     MutableCString(title, kEncodingUTF8).str());
    if (!window)
        return;
    window->handler = static_cast<IControlPanelItem*>(this);
    // The row is pressed exactly while the window shows.
    ProgramWindows::instance().setVisibilityParameter(window, getParams().findParameterByTag(kOpenWindow));
}
ZYK_END_GCC12_STRING_BUILDING

void ControlPanelItem::notify(ISubject*, IMessage& message)
{
    // The state is read from the panel and not from the message. Once releasePanel() has cleared
    // the member, late messages are ignored.
    if (message.getID() == "propertyChanged" && panel)
        onSyncStateChanged(panel->getSyncState());
}

void ControlPanelItem::onSyncStateChanged(int32 state)
{
    if (openPending && (state == IControlPanel::kSyncCompleted || state == IControlPanel::kSyncFailed))
    {
        // Cleared before open(), so one click opens the window once and later completed messages
        // do not bring it back. A failed state drops the request, and other states leave it
        // waiting.
        openPending = false;
        if (state == IControlPanel::kSyncCompleted)
            open();
    }
    signalChangedProperty();
}

void ControlPanelItem::signalChangedProperty()
{
    Message changed(NetworkPresentationManager::kPropertyChanged);
    signal(changed);
}

void ControlPanelItem::releaseWindow()
{
    if (!window)
        return;
    ProgramWindows& windows = ProgramWindows::instance();
    if (windows.isShown(window))
    {
        ControlPanelManager* manager = getPanelManager();
        // A hidden item of the same family takes over the place of a visible window that goes
        // away; the window is simply closed if there is no such item or it has no window.
        ControlPanelItem* other = manager ? manager->findHiddenFamilyItem(*this) : nullptr;
        if (other && other->window)
            windows.switchWindow(window, other->window);
        else
            windows.close(window);
    }
    // The parameter is detached from the window and set back to 0 before the window is released,
    // so the row does not stay pressed.
    windows.setVisibilityParameter(window, nullptr);
    getParams().findParameterByTag(kOpenWindow)->setValue(Variant(0), false);
    windows.releaseWindow(window);
    window = nullptr;
}

void ControlPanelItem::releasePanel(bool notifyServer)
{
    if (!panel)
        return;
    IControlPanel* closing = panel;
    // Cleared first, so callbacks during disconnect() and terminate() find no panel: notify()
    // ignores them and a nested releasePanel() returns at once. The local pointer serves the
    // remaining steps, with releaseInstance() last.
    panel = nullptr;
    openPending = false;
    closing->disconnect(notifyServer);
    if (UnknownPtr<IComponent> component{closing})
        component->terminate();
    ISubject::removeObserver(closing, static_cast<IObserver*>(static_cast<Component*>(this)));
    GetPlugInManager().releaseInstance(closing);
}

void ControlPanelItem::close(bool notifyServer)
{
    // Holds a reference until close() returns, as code reached during the teardown or by the
    // signal may drop the others.
    SharedPtr<ControlPanelItem> keep(this);
    releaseWindow();
    if (!panel)
        return;
    releasePanel(notifyServer);
    signalChangedProperty();
}

bool ControlPanelItem::getProperty(Variant& value, const CString& name)
{
    if (name == "syncState")
    {
        value = Variant(getSyncState());
        return true;
    }
    if (name == "incompatible")
    {
        value = Variant(incompatible ? 1 : 0);
        return true;
    }
    if (name == "syncFailure")
    {
        value = Variant::held(String::fromUTF8(getSyncFailure().c_str()));
        return true;
    }
    return NetworkItem::getProperty(value, name);
}

IUnknown* ControlPanelItem::getObject(const CString& name)
{
    if (name == "panel" && panel)
        return panel;
    return NetworkItem::getObject(name);
}

IView* ControlPanelItem::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    // Only the editor view is made here, and only while there is a panel that offers IViewFactory;
    // otherwise the result is null.
    if (!panel || !(name == kEditorView))
        return nullptr;
    UnknownPtr<IViewFactory> factory{panel};
    return factory ? factory->createView(name, data, bounds) : nullptr;
}

} // namespace Vantorin::QX
