/*
 * Turns the network library's callbacks into a list of items and into messages for observers.
 * start names this computer, starts the library and, if that works, registers the manager as
 * listener and error reporter and starts a timer that drives both the library and the items.
 * Servers that appear become listed items; servers that vanish are retired, with retries for as
 * long as an item cannot be removed. Errors end up in two parameters, and a property change
 * message tells observers to read them again.
 */
#include "app/launcher/networkpresentationmanager.h"

#include "componenttree/client/networkitem.h"
#include "componenttree/client/networkitemcollection.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/debug.h"
#include "framework/core/settings/logevent.h"
#include "framework/core/text/localstring.h"
#include "platform/qxnet/reportlevel.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/zyksystem.h"

#include <cstdio>
#include <cstring>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(NetworkPresentationManager, NetworkListener)

ZYK_BEGIN_LOCAL_STRINGS("NetworkPresentation")
static const LocalString kNoConnectivity("Limited or no connectivity to \"%(1)\".");
ZYK_END_LOCAL_STRINGS

namespace
{

// Other codes are ignored by onErrorReported.
constexpr int32 kErrorCodes[] = {kErrorConnectivity, kErrorRefused};
constexpr int32 kComputerNameBytes = 256;

// The severity of a library report the log keeps: a warning, as the launcher's own errors.
constexpr int32 kLoggedReportSeverity = 1;

// The library's reports go to the debug channel, and those meant for the user's eyes into the
// log too; their text is an argument, never the format.
void reportToDebug(int32 level, const char* text)
{
    // A null text is printed as an empty line and is never logged.
    debugWarning("QXNET:%s\n", text ? text : "");
    if (level >= kReportLogged && text)
        LogEvent(String::fromUTF8(text), kLoggedReportSeverity).log();
}

bool isHandledError(int32 code)
{
    for (int32 handled : kErrorCodes)
        if (code == handled)
            return true;
    return false;
}

// Retry messages carry an item's address after the prefix, so their ids can only be recognised by
// how they begin. A null id matches nothing.
bool beginsWith(const CString& id, const char* prefix)
{
    return id.str() && std::strncmp(id.str(), prefix, std::strlen(prefix)) == 0;
}

} // namespace

NetworkPresentationManager::NetworkPresentationManager(const String& name)
    : NetworkListener(name), items(new NetworkItemCollection(String(kNetworkList)))
{
    // Set before the library is started, so reports made during the start are caught too. The
    // function uses no state of this object and can stay in place after the manager is gone.
    QXSetReportFunction(reportToDebug);
    addChild(items);
    addObject(kNetworkList, static_cast<IObject*>(items));
    ParamContainer& params = getParams();
    params.addCommand(kCategory, kRescanAllCommand, "rescanAll", kRescanAll);
    params.addString("errorMessage", kErrorMessage);
    params.addParam("errorState", kErrorState);
}

// Covers a manager destroyed without stop. Others may still hold items, so each one must forget
// its manager here.
NetworkPresentationManager::~NetworkPresentationManager()
{
    stopListening();
    stopTimer();
    const int32 count = items->countChildren();
    for (int32 i = 0; i < count; ++i)
        if (NetworkItem* item = items->getItem(i))
            item->setManager(nullptr);
}

tresult NetworkPresentationManager::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ITimerTask, iid, object)
    return NetworkListener::queryInterface(iid, object);
}

void NetworkPresentationManager::start()
{
    // Both buffers start zeroed, so a call that writes nothing leaves an empty name. The name goes
    // from UTF-8 through normalisation to plain ASCII and is set before the library starts.
    char computerName[kComputerNameBytes] = {};
    GetSystem().getComputerName(computerName, kComputerNameBytes);
    String localName = String::fromUTF8(computerName);
    localName.normalize();
    char ascii[kComputerNameBytes] = {};
    localName.toASCII(ascii, kComputerNameBytes);
    INetworkManager* network = getNetworkManager();
    network->setLocalName(ascii);
    // After a failed start nothing is registered and no timer runs; stop and onIdleTimer see the
    // flag and return at once.
    started = network->start() == kResultOk;
    if (!started)
        return;
    network->addListener(this);
    network->addErrorReporter(this);
    listening = true;
    startTimer(0, true);
}

void NetworkPresentationManager::stop()
{
    if (!started)
        return;
    for (int32 i = 0; i < items->countChildren(); ++i)
    {
        NetworkItem* item = items->getItem(i);
        if (!item)
            continue;
        // Observers and close may drop their references to the item; this one keeps it valid until
        // its manager is cleared.
        SharedPtr<NetworkItem> keep(item);
        signalItem(kItemRemoved, item);
        item->close(true);
        item->setManager(nullptr);
    }
    // The list is emptied only after the loop, so the indexes stay put while the items are being
    // closed.
    items->removeAll();
    // The manager stops listening before the library's last periodic pass, so that pass no longer
    // calls back into it.
    stopListening();
    stopTimer();
    INetworkManager* network = getNetworkManager();
    network->processPeriodic();
    network->stop();
}

void NetworkPresentationManager::stopListening()
{
    if (!listening)
        return;
    // Both stop and the destructor come here; the flag makes the second call do nothing.
    listening = false;
    getNetworkManager()->removeListener(this);
    getNetworkManager()->removeErrorReporter(this);
}

void NetworkPresentationManager::onIdleTimer()
{
    if (!started)
        return;
    getNetworkManager()->processPeriodic();
    items->idleItems();
}

void NetworkPresentationManager::signalItem(const char* id, NetworkItem* item)
{
    // The message only borrows the item, which is enough for a signal sent at once. The delayed
    // retry in retireItem holds its item instead.
    Message message(id, Variant::borrowedObject(static_cast<IObject*>(item)));
    signal(message);
}

void NetworkPresentationManager::signalPropertyChanged()
{
    Message message(kPropertyChanged);
    signal(message);
}

void NetworkPresentationManager::onServerAvailable(ServerDescription* description)
{
    if (!description)
        return;
    // createItem may give null, which leaves the server unlisted. If the collection refuses the
    // item, the adopted pointer releases it on return.
    SharedPtr<NetworkItem> item = SharedPtr<NetworkItem>::adopt(createItem(description));
    if (!item || !items->addChild(item.get()))
        return;
    // The creation reference passes to the collection without a further retain. It is the one that
    // removeItemNow releases later.
    NetworkItem* listed = item.detach(); // the collection holds it now
    items->signalChangedNow();
    listed->setManager(this);
    signalItem(kItemAdded, listed);
    signalPropertyChanged();
}

void NetworkPresentationManager::onServerUnavailable(int32 serverId)
{
    if (NetworkItem* item = items->findByServerId(serverId))
        retireItem(item);
}

// Called for a vanished server and again for each retry. An item that can go is removed at once;
// otherwise a delayed message to this object brings it back here through notify, until it can be
// removed or has left the list.
void NetworkPresentationManager::retireItem(NetworkItem* item)
{
    if (!item || item->getParent() != items)
        return;
    if (item->canRemove())
    {
        removeItemNow(item);
        signalPropertyChanged();
        return;
    }
    // The message holds the item, so a retry never meets a freed item; an item that has left
    // the list meanwhile ends the retries.
    char id[64];
    // The address gives each waiting item an id of its own.
    std::snprintf(id, sizeof(id), "%s%p", kDeleteItem, static_cast<void*>(item));
    auto* retry = new Message(id, Variant::heldObject(static_cast<IObject*>(item)));
    retry->post(this, kRetryDelayMs);
}

void NetworkPresentationManager::removeItemNow(NetworkItem* item)
{
    // The list's reference is released below, yet the item is still needed for setManager after
    // that.
    SharedPtr<NetworkItem> keep(item);
    // Observers hear of the removal while the item is still listed, open and tied to its manager.
    signalItem(kItemRemoved, item);
    item->close(false);
    // When the collection did not have the item, there is no reference of its own to give back, so
    // the release must be skipped.
    if (!items->removeChild(item))
        return;
    item->release(); // the collection's reference
    items->signalChangedNow();
    item->setManager(nullptr);
}

void NetworkPresentationManager::notify(ISubject* subject, IMessage& message)
{
    if (beginsWith(message.getID(), kDeleteItem))
    {
        // An argument that is no NetworkItem is dropped, but the message still counts as dealt
        // with and does not reach the base class.
        if (auto* item = unknown_cast<NetworkItem>(getArg(message, 0).getObject()))
            retireItem(item);
        return;
    }
    NetworkListener::notify(subject, message);
}

String NetworkPresentationManager::serverTextOf(NetworkItem& item) const
{
    // The description is used unchecked; onErrorReported makes sure of it before calling. Title
    // "Unit" with host "studio" gives "Unit studio", and an empty host gives just "Unit".
    String text = item.getDescription()->getTitle();
    String host;
    if (IParameter* hostName = item.getParams().findParameterByTag(NetworkItem::kHostName))
        hostName->getString(host);
    if (!host.isEmpty())
        text.append(" ").append(host);
    return text;
}

void NetworkPresentationManager::onErrorReported(int32 code, const String& text, uint16 key)
{
    if (!isHandledError(code))
        return;
    for (int32 i = 0; i < items->countChildren(); ++i)
    {
        NetworkItem* item = items->getItem(i);
        const ServerDescription* description = item ? item->getDescription() : nullptr;
        // Name and key must both match. The loop goes on after a match, so several entries can be
        // told of one error, and the message parameter keeps the text of the last.
        if (!description || description->getName() != text || description->getServerKey() != key)
            continue;
        SharedPtr<NetworkItem> keep(item);
        String message;
        message.appendFormat(kNoConnectivity, Variant(serverTextOf(*item)));
        setError(message);
        item->onNetworkError(code);
    }
}

// Text and state are both in place before the single signal, so an observer never sees the error
// flag with the previous message.
void NetworkPresentationManager::setError(const String& text)
{
    getParams().findParameterByTag(kErrorMessage)->setValue(Variant(text), false);
    getParams().findParameterByTag(kErrorState)->setValue(Variant(1), false);
    signalPropertyChanged();
}

// Resets only the state, which is all that hasErrors looks at; the last text stays readable.
void NetworkPresentationManager::clearErrorState()
{
    getParams().findParameterByTag(kErrorState)->setValue(Variant(0), false);
}

bool NetworkPresentationManager::hasErrors() const
{
    Variant state;
    getParams().findParameterByTag(kErrorState)->getValue(state);
    return state.asInt() != 0;
}

String NetworkPresentationManager::getErrorMessage() const
{
    String text;
    getParams().findParameterByTag(kErrorMessage)->getString(text);
    return text;
}

Iterator* NetworkPresentationManager::newIterator() const
{
    return items->newIterator();
}

bool NetworkPresentationManager::getProperty(Variant& value, const CString& name)
{
    if (name == "hasItems")
    {
        // Taken from the list at the time of asking. Adding and retiring signal a property change
        // after the list has changed, so observers then read the new answer.
        value = Variant(items->countChildren() > 0 ? 1 : 0);
        return true;
    }
    if (name == "hasErrors")
    {
        value = Variant(hasErrors() ? 1 : 0);
        return true;
    }
    return NetworkListener::getProperty(value, name);
}

bool NetworkPresentationManager::checkCommandCategory(const CommandMsg& message)
{
    return message.category == kCategory;
}

bool NetworkPresentationManager::interpretCommand(const CommandMsg& message)
{
    if (message.category == kCategory && message.name == kRescanAllCommand)
    {
        // A check always finds the command enabled. A run starts a new search and takes back the
        // error state, since the earlier failure may no longer hold.
        if (!message.checkOnly())
        {
            getNetworkManager()->rescan(kRescanFlags);
            clearErrorState();
        }
        return true;
    }
    // Works like the rescan command, but the constructor registers no command parameter for it.
    if (message.category == kCategory && message.name == kSimulateErrorsCommand)
    {
        if (!message.checkOnly())
            getNetworkManager()->simulateErrors();
        return true;
    }
    return NetworkListener::interpretCommand(message);
}

} // namespace Vantorin::QX
