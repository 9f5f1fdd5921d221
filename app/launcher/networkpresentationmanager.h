// NetworkPresentationManager: runs the device network library for the program and presents
// what it finds. It starts and stops the library, keeps one NetworkItem per announced server in
// its child collection "NetworkList" (the list the launcher shows), removes an item when its
// server goes (later, while the item's panel is busy), turns connectivity error reports into
// the error text "errorMessage" with "errorState", offers the "Network" commands and drives the
// library's periodic processing and the items' idle work from an idle timer.
//
// Abstract: the item factory (createItem) belongs to the control-panel manager. One instance
// per program, started and stopped by the application. Main thread only: the library's
// callbacks reach it as messages (NetworkListener), the periodic processing runs on the timer.
#pragma once

#include "componenttree/client/networklistener.h"
#include "framework/components/idleclient.h"

namespace Vantorin::QX
{

class NetworkItem;
class NetworkItemCollection;

class NetworkPresentationManager : public NetworkListener, public Zyk::IdleClient
{
    ZYK_DECLARE_CLASS(NetworkPresentationManager, NetworkListener)

    enum Tags : Zyk::int32
    {
        kRescanAll = 1,
        kErrorMessage = 2,
        kErrorState = 3
    };

    static constexpr const char* kNetworkList = "NetworkList";
    static constexpr const char* kCategory = "Network";
    static constexpr const char* kRescanAllCommand = "Rescan All";
    static constexpr const char* kSimulateErrorsCommand = "Simulate Errors";
    static constexpr const char* kItemAdded = "itemAdded";
    static constexpr const char* kItemRemoved = "itemRemoved";
    static constexpr const char* kPropertyChanged = "propertyChanged";
    // The prefix of the retry messages; each item's own ends with its address.
    static constexpr const char* kDeleteItem = "deleteItem";
    static constexpr Zyk::int32 kRetryDelayMs = 1000;
    static constexpr Zyk::int32 kRescanFlags = 1;

    explicit NetworkPresentationManager(const Zyk::String& name = Zyk::String());
    NetworkPresentationManager(const NetworkPresentationManager&) = delete;
    NetworkPresentationManager& operator=(const NetworkPresentationManager&) = delete;
    // Leaves the library and clears every item's back pointer, so an item that others still
    // hold never reaches a manager that is gone.
    ~NetworkPresentationManager() override;

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(NetworkListener)

    // Names this computer to the library and starts it; on success listens to it and starts
    // the idle timer. A failed start is not reported and leaves the list empty.
    virtual void start();
    // Only after a successful start: closes every item (telling its server), empties the list,
    // stops listening and the timer, and stops the library after one last processing.
    virtual void stop();
    bool isStarted() const { return started; }

    NetworkItemCollection& getItems() const { return *items; }

    // Removes the item now when it can go; otherwise tries again every kRetryDelayMs until it
    // can, or until it is no longer listed.
    void retireItem(NetworkItem* item);

    void setError(const Zyk::String& text);
    // The text stays; nothing is signalled.
    void clearErrorState();
    bool hasErrors() const;
    Zyk::String getErrorMessage() const;

    // The items of the collection, not the manager's own children.
    Zyk::Iterator* newIterator() const override;
    // "hasItems" and "hasErrors".
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    // The retry messages; every other message goes to the listener.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // ICommandHandler: "Network"/"Rescan All" and "Network"/"Simulate Errors".
    bool checkCommandCategory(const Zyk::CommandMsg& message) override;
    bool interpretCommand(const Zyk::CommandMsg& message) override;

protected:
    // A new item for the server (the caller takes the reference), or null to leave it out.
    virtual NetworkItem* createItem(ServerDescription* description) = 0;
    // Tells the views, closes the item without a word to its (gone) server and drops it.
    virtual void removeItemNow(NetworkItem* item);

    void onServerAvailable(ServerDescription* description) override;
    void onServerUnavailable(Zyk::int32 serverId) override;
    void onErrorReported(Zyk::int32 code, const Zyk::String& text, Zyk::uint16 key) override;

    // IdleClient: one processing of the library, then the items' idle work.
    void onIdleTimer() override;

private:
    bool started = false;
    bool listening = false;
    NetworkItemCollection* items; // a child, owned through the tree

    void signalItem(const char* id, NetworkItem* item);
    void signalPropertyChanged();
    void stopListening();
    Zyk::String serverTextOf(NetworkItem& item) const;
};

} // namespace Vantorin::QX
