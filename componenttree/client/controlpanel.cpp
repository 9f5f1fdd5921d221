/*
 * Drives the life of one connection as a small state machine and wraps the mirrored tree for
 * storage and display. connect resets the failure and retry flags, subscribes and enters the
 * pending state; from there a tree completes it, a forbidding reply or a refused connection fails
 * it, and an undecodable body leaves it pending with one delayed retry. State changes pass through
 * setSyncState, which signals listeners, while the retry runs as a message the panel posts to
 * itself and picks up in notify. Loading a stored state holds back sends until the values are in,
 * then sends the tree once.
 */
#include "componenttree/client/controlpanel.h"

#include "componenttree/client/serverdescription.h"
#include "componenttree/client/workspacemanager.h"
#include "componenttree/model/themeview.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/archives/storage.h"
#include "framework/core/files/filetype.h"
#include "framework/core/messaging/message.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <cstdio>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ControlPanel, ClientRootComponent)

namespace
{

constexpr char kDeviceIconParam[] = "deviceIcon";
constexpr char kDeviceNameParam[] = "deviceName";
constexpr char kEditorView[] = "Editor";
constexpr int32 kDeviceIconTag = int32(FourCC("Icon"));
constexpr int32 kDeviceNameTag = int32(FourCC("Name"));
constexpr char kResubscribeMessage[] = "resubscribe";
constexpr int kRefusalTextBytes = 64;

// Restores the sends flag when a load ends, however it ends, and then sends what was loaded
// unless sends were suspended before.
class SuspendedSends
{
public:
    explicit SuspendedSends(ControlPanel& panel) : panel(panel), wasSuspended(panel.areSendsSuspended())
    {
        panel.suspendSends(true);
    }
    // The flag is restored before sendSynchronize, so the send runs with sends enabled. In a
    // nested use wasSuspended is true: sends stay suspended and the outer scope does the sending.
    ~SuspendedSends()
    {
        panel.suspendSends(wasSuspended);
        if (!wasSuspended)
            panel.sendSynchronize();
    }
    SuspendedSends(const SuspendedSends&) = delete;
    SuspendedSends& operator=(const SuspendedSends&) = delete;

private:
    ControlPanel& panel;
    const bool wasSuspended;
};

} // namespace

ControlPanel::ControlPanel(const String& name)
    : ClientRootComponent(name), instancePart(static_cast<IControlPanel&>(*this))
{
    addDeviceParameters();
}

// The device parameters are not added here because they come with the copied tree. Members not
// listed keep their defaults, so the copy starts in kSyncNone, and instancePart is bound to the
// new object, not to the source.
ControlPanel::ControlPanel(const ControlPanel& other)
    : ClientRootComponent(other), IControlPanel(), IStorable(), editorForm(other.editorForm),
      workspaceName(other.workspaceName), instancePart(static_cast<IControlPanel&>(*this))
{
}

ControlPanel::~ControlPanel()
{
    // A panel that goes without being stopped leaves no registration that names it.
    unregisterWorkspace();
}

// Runs from both terminate and the destructor; clearing the pointer makes the second call do
// nothing.
void ControlPanel::unregisterWorkspace()
{
    if (!workspace)
        return;
    GetWorkspaceManager().unregisterWorkspace(workspace.get());
    workspace = nullptr;
}

void ControlPanel::addDeviceParameters()
{
    getParams().addImage(kDeviceIconParam, kDeviceIconTag);
    getParams().addString(kDeviceNameParam, kDeviceNameTag);
}

tresult ControlPanel::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IControlPanel, iid, object)
    ZYK_QUERY_INTERFACE(IStorable, iid, object)
    ZYK_QUERY_PART(IPluginInstance, &instancePart, iid, object)
    return ClientRootComponent::queryInterface(iid, object);
}

// The early return keeps repeated states silent, so code that changes only the failure texts or
// flags has to call signalPropertyChanged itself.
void ControlPanel::setSyncState(int32 state)
{
    if (state == syncState)
        return;
    syncState = state;
    signalPropertyChanged();
}

void ControlPanel::signalPropertyChanged()
{
    Message changed("propertyChanged");
    static_cast<ISubject*>(static_cast<Object*>(this))->signal(changed);
}

// A missing theme or a null name sets a null image, which replaces the earlier icon.
void ControlPanel::setDeviceIcon(const char* imageName)
{
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    IUnknown* image = theme && imageName ? theme->getImage(imageName) : nullptr;
    if (UnknownPtr<IImageProvider> icon{findParameter(kDeviceIconParam)})
        icon->setImage(image, false);
}

tresult ControlPanel::connect(IServerDescription* description)
{
    // Cleared before subscribing, so each connection starts with its own single retry and no
    // failure left from the last one.
    syncFailure = CString();
    syncRefused = false;
    resubscribeSpent = false;
    resubscribePending = false;
    serverDescription = SharedPtr<IServerDescription>(description);
    subscribe(description ? description->getServerId() : 0);
    setSyncState(kSyncPending);
    return kResultOk;
}

tresult ControlPanel::disconnect(bool sendUnsubscribe)
{
    // A retry message already posted is not withdrawn; with the flag clear, notify drops it when
    // it arrives.
    resubscribePending = false;
    unsubscribe(sendUnsubscribe);
    setSyncState(kSyncNone);
    serverDescription = nullptr;
    return kResultOk;
}

void ControlPanel::handleNetworkEvent(int32 code)
{
    if (code == kErrorRefused)
        setSyncState(kSyncFailed);
    else if (code == kErrorConnectivity)
        subscribeAgain(); // a Subscribe in flight may have gone with the connection
}

void ControlPanel::onSynchronize(MessageAttributes& message)
{
    ClientRootComponent::onSynchronize(message);
    // Read before the text is cleared. If the state is already completed, setSyncState below stays
    // silent, so the vanished failure is signalled here; coming from pending, setSyncState gives
    // the one signal.
    const bool hadFailed = !syncFailure.isEmpty();
    syncFailure = CString();
    syncRefused = false;
    if (hadFailed && syncState == kSyncCompleted)
        signalPropertyChanged();
    setSyncState(kSyncCompleted);
}

void ControlPanel::onMessageRefused(MessageBodyStatus status, uint32 size)
{
    // Nameless, the body may have been anything; while the tree is awaited it most likely was
    // the tree, and a panel that only waits would wait for ever.
    if (syncState != kSyncPending)
        return;
    // snprintf cuts a longer reason to 63 characters and still terminates it.
    char reason[kRefusalTextBytes] = {};
    if (status == kBodyTooLarge)
        std::snprintf(reason, sizeof reason, "%s (%u bytes)", bodyStatusText(status), unsigned(size));
    else
        std::snprintf(reason, sizeof reason, "%s", bodyStatusText(status));
    syncFailure = reason;
    // Refused for good once the retry went out and its answer was refused too.
    syncRefused = resubscribeSpent && !resubscribePending;
    // The state stays pending, so setSyncState would not signal. First refusal: spent is false, so
    // syncRefused is false and a retry is posted. Another refusal within the 2000 ms: spent and
    // pending are both true, so syncRefused is still false. After the retry went out: spent true,
    // pending false, so syncRefused becomes true.
    signalPropertyChanged();
    if (resubscribeSpent)
        return;
    // Set only after syncRefused was worked out from the old values.
    resubscribeSpent = true;
    resubscribePending = true;
    (new Message(kResubscribeMessage))
        ->post(static_cast<IObserver*>(static_cast<Object*>(this)), kResubscribeDelayMs);
}

void ControlPanel::notify(ISubject* subject, IMessage& message)
{
    // The panel's own message comes without a subject; everything else belongs to the client root.
    if (subject || !isMessage(message, kResubscribeMessage))
        return ClientRootComponent::notify(subject, message);
    if (!resubscribePending)
        return;
    // Cleared before subscribing, so that a refusal of the new answer counts as final. The state
    // is checked again because a tree, a failure or a disconnect may have come during the delay.
    resubscribePending = false;
    if (syncState == kSyncPending && getServerId() != 0)
        subscribe(getServerId());
}

// A reply without "forbidden", or with 0, changes nothing: the panel stays pending until the tree
// itself arrives.
void ControlPanel::onSubscriptionReply(MessageAttributes& message)
{
    Variant forbidden;
    if (message.getAttribute(forbidden, "forbidden") && forbidden.asInt() != 0)
        setSyncState(kSyncFailed);
}

void ControlPanel::onSubscriptionLost(MessageAttributes&)
{
    // While a Subscribe waits for its tree, the server said this before it read that Subscribe,
    // which it answers all the same: subscribing once more would only bring a second tree,
    // which, built before the user's next change arrived, would put the panel back behind it.
    if (syncState == kSyncPending)
        return;
    subscribeAgain();
}

// The qualified call goes straight to the client root's handler. The panel's own override returns
// early while pending, which would swallow a connection loss during a Subscribe.
void ControlPanel::subscribeAgain()
{
    MessageAttributes lost("SubscriptionLost");
    ClientRootComponent::onSubscriptionLost(lost);
    setSyncState(kSyncPending);
}

// Without a registered "json" type, format is reset to an empty FileType and the result is false.
bool ControlPanel::getFormat(FileType& format) const
{
    const FileTypeInfo* json = GetFileTypeRegistry().findByExtension("json");
    format = json ? FileType(*json) : FileType();
    return json != nullptr;
}

bool ControlPanel::saveToStream(IStream& stream) const
{
    Attributes state;
    save(Storage(state));
    JsonArchive archive(stream, nullptr, CString());
    return archive.saveAttributes(CString(), state);
}

bool ControlPanel::loadFromStream(IStream& stream)
{
    // A stored state is one JSON object, read with the bounds of a message body: anything else
    // (an array, damaged or oversized text) fails before a value changes.
    Attributes state;
    if (MessageAttributes::loadFromJson(state, stream) != kBodyOk)
        return false;
    // Created only after the text has parsed, so an unreadable stream sends nothing. The return
    // value is computed before the destructor runs, so the send follows the load, even one that
    // returns false.
    SuspendedSends suspended(*this);
    return load(Storage(state));
}

// The panel's own names are answered first; "openFailure" is worked out anew on each query.
bool ControlPanel::getProperty(Variant& value, const CString& name)
{
    if (name == "syncState")
    {
        value = Variant(syncState);
        return true;
    }
    if (name == "openFailure")
    {
        value = Variant::held(String::fromUTF8(getOpenFailure().c_str()));
        return true;
    }
    if (name == "syncRefused")
    {
        value = Variant(int32(syncRefused ? 1 : 0));
        return true;
    }
    if (name == "syncFailure")
    {
        value = Variant::held(String(syncFailure.str()));
        return true;
    }
    return ClientRootComponent::getProperty(value, name);
}

bool ControlPanel::setProperty(const CString& name, const Variant& value)
{
    if (name == "name")
    {
        String text;
        value.toString(text);
        setName(text);
        return true;
    }
    return ClientRootComponent::setProperty(name, value);
}

// A missing theme alone is no failure: the text is empty unless the module also recorded a theme
// error.
std::string ControlPanel::getOpenFailure() const
{
    const RuntimeEnvironment& module = RuntimeEnvironment::instance();
    if (module.getTheme() || module.getThemeError().empty())
        return {};
    return "its theme cannot be read: " + module.getThemeError();
}

// Names other than "Editor" give null. The workspace is told before the view is built, and only if
// there is one that offers IWorkspace.
IView* ControlPanel::createView(const CString& name, const Variant&, const Rect&)
{
    if (name != kEditorView)
        return nullptr;
    if (UnknownPtr<IWorkspace> editorWorkspace{workspace.get()})
        editorWorkspace->onEditorViewBuilding();
    return createThemeView(editorForm.str(), static_cast<IController*>(this));
}

tresult ControlPanel::initialize(IUnknown* context)
{
    // Registered ahead of the client root's initialize and removed ahead of its terminate, so the
    // workspace is there throughout the former. An empty name means no workspace.
    if (!workspaceName.isEmpty())
        workspace = GetWorkspaceManager().registerWorkspace(workspaceName, static_cast<IObject*>(this));
    return ClientRootComponent::initialize(context);
}

tresult ControlPanel::terminate()
{
    unregisterWorkspace();
    return ClientRootComponent::terminate();
}

} // namespace Vantorin::QX
