// ControlPanel: the client root of a device's mirrored tree as the host drives it. The
// control-panel manager creates one by the device model's class, connects it to a server,
// polls or listens for its synchronisation state, shows its "Editor" view and disconnects it.
// The mixer panel of each model derives from it and sets the editor form and workspace name.
//
// It adds the sync state (none, pending, completed, failed; every change signals
// "propertyChanged" once), storage of the whole mirrored state as one JSON document (loading
// sends the loaded state to the device as one "Synchronize"), the device's name and icon as the
// parameters "deviceName" and "deviceIcon", and a workspace registered while it runs.
//
// A body the server sends while the panel waits for its tree and that cannot be decoded is a
// failed synchronisation: the state stays pending, the reason is kept ("syncFailure") and
// "propertyChanged" signalled, and the panel subscribes again once, kResubscribeDelayMs later.
// A second failure refuses the tree for good ("syncRefused"): the panel waits no more on its
// own, and the failure stays shown until the next connect; a "Synchronize" clears it.
//
// The server description passed to connect is held until disconnect. Main thread only.
#pragma once

#include "componenttree/client/clientroot.h"
#include "componenttree/client/icontrolpanel.h"
#include "framework/core/archives/storableobject.h"
#include "framework/module/pluginmetaclass.h"

#include <string>

namespace Vantorin::QX
{

class ControlPanel : public ClientRootComponent, public IControlPanel, public Zyk::IStorable
{
    ZYK_DECLARE_CLASS(ControlPanel, ClientRootComponent)

    static constexpr Zyk::int32 kResubscribeDelayMs = 2000;

    explicit ControlPanel(const Zyk::String& name = Zyk::String());
    // The tree and the forms; not connected, no description, no workspace.
    ControlPanel(const ControlPanel& other);
    ~ControlPanel() override;

    Object* clone() const override { return new ControlPanel(*this); }
    // IControlPanel, IStorable and IPluginInstance, then what the client root answers.
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(ClientRootComponent)

    void setEditorForm(const Zyk::CString& form) { editorForm = form; }
    const Zyk::CString& getEditorForm() const { return editorForm; }
    void setWorkspaceName(const Zyk::CString& name) { workspaceName = name; }
    const Zyk::CString& getWorkspaceName() const { return workspaceName; }
    IServerDescription* getServerDescription() const { return serverDescription.get(); }
    // Why the synchronisation failed since the last connect ("not JSON", "too large (334851
    // bytes)", ...); empty when not.
    const Zyk::CString& getSyncFailure() const { return syncFailure; }
    // True once the retry was refused as well.
    bool isSyncRefused() const { return syncRefused; }

    // Stores a different state and signals "propertyChanged"; the same state again changes
    // nothing.
    void setSyncState(Zyk::int32 state);
    // The theme's image of the name (none when it has none) becomes "deviceIcon", not notifying.
    void setDeviceIcon(const char* imageName);

    // IControlPanel
    Zyk::tresult connect(IServerDescription* description) override;
    Zyk::tresult disconnect(bool sendUnsubscribe) override;
    Zyk::int32 getSyncState() override { return syncState; }
    void idle() override { onIdle(); }
    void handleNetworkEvent(Zyk::int32 code) override;

    // IStorable: the JSON type; the tree's storable parameters as one JSON document. A stream
    // that is no readable JSON document fails the load and changes nothing.
    bool getFormat(Zyk::FileType& format) const override;
    bool saveToStream(Zyk::IStream& stream) const override;
    bool loadFromStream(Zyk::IStream& stream) override;

    // Why the panel cannot be shown, in one line (its module's theme could not be read); empty
    // when it can. A panel that needs more adds its own reasons.
    virtual std::string getOpenFailure() const;

    // "syncState", "syncRefused" (1 or 0), "syncFailure" and "openFailure" (texts), then the
    // component's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    // "name" (a text): the host names the panel after the device it opens it for, before it
    // initialises it, so that what the panel keeps per device finds its own place. Other names
    // as the component's.
    bool setProperty(const Zyk::CString& name, const Zyk::Variant& value) override;
    // IViewFactory: "Editor" is built from the editor form, the panel as its controller.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;
    // IComponent: the workspace is registered while the panel runs.
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    Zyk::tresult terminate() override;
    // The panel's own retry of a failed synchronisation, then the client root's messages.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

protected:
    void onSynchronize(MessageAttributes& message) override;
    void onSubscriptionReply(MessageAttributes& message) override;
    void onSubscriptionLost(MessageAttributes& message) override;
    void onMessageRefused(MessageBodyStatus status, Zyk::uint32 size) override;

private:
    // The subscription is gone: subscribe again and wait for the tree.
    void subscribeAgain();

    Zyk::MutableCString editorForm;
    Zyk::MutableCString workspaceName;
    Zyk::SharedPtr<IServerDescription> serverDescription;
    Zyk::int32 syncState = kSyncNone;
    Zyk::MutableCString syncFailure;
    bool resubscribeSpent = false;   // this connection's one retry was used
    bool resubscribePending = false; // the retry is posted and not yet due
    bool syncRefused = false;        // the retry was refused too
    Zyk::SharedPtr<Zyk::IUnknown> workspace;
    // The object the host hands over for the panel's class.
    Zyk::PluginInstance instancePart;

    void addDeviceParameters();
    void signalPropertyChanged();
    void unregisterWorkspace();
};

} // namespace Vantorin::QX
