// ControlPanelItem: the launcher entry of one device that has a control panel. It makes the
// device's panel through the plug-in manager from the model's class UID, connects it to the
// server, shows it in a window of its own (form "QX/ControlPanelEditor", whose "Editor" view the
// panel builds), follows the panel's synchronisation state and, on close, hides the window,
// disconnects the panel and gives it back.
//
// An entry whose device runs another version than the panel class is incompatible: it shows
// the failed state and never opens. A panel that says it cannot be shown (its "openFailure":
// a damaged model or theme) is given back at once; the entry keeps the reason and shows it in
// an alert, and the program goes on. Lives in its manager's "NetworkList"; main thread only.
#pragma once

#include "componenttree/client/icontrolpanel.h"
#include "componenttree/client/networkitem.h"

#include <string>

namespace Vantorin::QX
{

class ControlPanelManager;
class ProgramWindow;

struct IControlPanelItem : Zyk::IUnknown
{
    // True when the entry has a panel that is synchronised.
    virtual bool isSynchronized() = 0;

    // {24BB5C11-F4A0-4FA4-A713-6AEB4667C8AC}
    ZYK_DECLARE_IID(0x24BB5C11, 0xF4A0, 0x4FA4, 0xA7, 0x13, 0x6A, 0xEB, 0x46, 0x67, 0xC8, 0xAC)
};

class ControlPanelItem : public NetworkItem, public IControlPanelItem
{
    ZYK_DECLARE_CLASS(ControlPanelItem, NetworkItem)

    enum Tags : Zyk::int32
    {
        kFrameTitle = 100,
        kOpenWindow = 101
    };

    static constexpr const char* kEditorForm = "QX/ControlPanelEditor";
    static constexpr const char* kEditorView = "Editor";
    static constexpr const char* kSyncFailedText = "Synchronisation failed: ";

    ControlPanelItem(ServerDescription* description, bool incompatible);
    ~ControlPanelItem() override;

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(NetworkItem)

    bool isIncompatible() const { return incompatible; }
    IControlPanel* getPanel() const { return panel; }
    ProgramWindow* getWindow() const { return window; }
    Zyk::int64 getLastUsed() const { return lastUsed; }
    bool isOpenPending() const { return openPending; }
    // The panel's state; without one 3 when incompatible, else 0.
    Zyk::int32 getSyncState() const;
    // The panel's "openFailure": why it cannot be shown; empty when it can.
    static std::string openFailureOf(IControlPanel& panel);
    // "Cannot open <title>: <reason>" after the last open failed so; else empty.
    const std::string& getOpenFailure() const { return openFailure; }
    // "Synchronisation failed: <reason>" while the panel's synchronisation has failed; else empty.
    std::string getSyncFailure() const;
    // The reason alone once the device refused the panel's tree for good (its one retry was
    // refused too); else empty.
    std::string getSyncRefusal() const;

    // NetworkItem
    void onIdle() override;
    void onClick(Zyk::int32 modifiers) override;
    void open() override;
    bool canRemove() override;
    void close(bool notifyServer) override;
    void onNetworkError(Zyk::int32 code) override;

    // True when the entry has a panel afterwards.
    bool createPanel();
    void openWindow();
    void onSyncStateChanged(Zyk::int32 state);

    // IControlPanelItem
    bool isSynchronized() override;
    // The panel's "propertyChanged".
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // "syncState", "incompatible" and "syncFailure" (text), then the entry's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    // "panel" while there is one.
    Zyk::IUnknown* getObject(const Zyk::CString& name) override;
    // "Editor" is made by the panel.
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;

private:
    bool incompatible;
    IControlPanel* panel = nullptr; // one reference from the plug-in manager
    ProgramWindow* window = nullptr;
    Zyk::int64 lastUsed = 0;
    bool openPending = false;
    std::string openFailure;

    ControlPanelManager* getPanelManager() const;
    std::string windowId() const;
    // Gives a panel that cannot be shown back, keeps why and shows it; false when it can be.
    bool refuseToOpen(IControlPanel* made);
    void releasePanel(bool notifyServer);
    void releaseWindow();
    void signalChangedProperty();
};

} // namespace Vantorin::QX
