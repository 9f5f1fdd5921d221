/*
 * Feeds the network activity window. Packets reported by the manager pass the host filter and the
 * event list's flags and are queued in the event list; update later brings the counters, the
 * queued events and the newly seen hosts to the window. The listener and the timer run while the
 * property set by the trigger view is on, so opening and closing the window starts and stops the
 * work. Parameter changes reach the event list as flags or start a reset.
 */
#include "Plugins/qxnetmonitor/monitor/networkactivitymonitor.h"

#include "Plugins/qxnetmonitor/monitor/activitytrigger.h"
#include "platform/base/iparameter.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

// The four counters of a connection kind, in tag order.
constexpr const char* kCounterNames[] = {"bytesReceived", "bytesSend", "numEventsReceived", "numEventsSend"};
constexpr int32 kByteTextBytes = 64;

// One row serves two places: the constructor makes the parameter with its initial value, and
// paramChanged finds the row by tag to switch the event list's flag.
struct FlagParameter
{
    const char* name;
    int32 tag;
    uint32 flag;
    bool initial;
};

constexpr FlagParameter kFlagParameters[] = {
    {"autoScroll", NetworkActivityMonitor::kAutoScroll, NetworkEventListModel::kAutoScroll, true},
    {"showDiscoveryEvents", NetworkActivityMonitor::kShowDiscoveryEvents,
     NetworkEventListModel::kShowDiscovery, false},
    {"showKeepAliveEvents", NetworkActivityMonitor::kShowKeepAliveEvents,
     NetworkEventListModel::kShowKeepAlive, false},
    {"showMeterEvents", NetworkActivityMonitor::kShowMeterEvents, NetworkEventListModel::kShowMeters, true},
    {"showTimeCodeEvents", NetworkActivityMonitor::kShowTimeCodeEvents, NetworkEventListModel::kShowTimecode,
     true},
    {"showMulticastEvents", NetworkActivityMonitor::kShowMulticastEvents,
     NetworkEventListModel::kShowMulticast, false},
};

String byteText(uint64 bytes)
{
    // Zero-filled, so the text is empty if nothing gets printed.
    char buffer[kByteTextBytes] = {};
    GetLocaleManager().printByteSize(buffer, sizeof(buffer), double(bytes));
    return String(buffer);
}

String countText(uint64 count)
{
    String text;
    text.appendIntValue(int64(count));
    return text;
}

void setText(IParameter* parameter, const String& text)
{
    if (parameter)
        parameter->setValue(Variant(text), false);
}

} // namespace

NetworkActivityMonitor::NetworkActivityMonitor(INetworkActivityManager* manager,
                                               PacketText::Services* textServices)
    : Component(String(kComponentName)), manager(manager), eventList(makeShared<NetworkEventListModel>()),
      hostFilter(makeShared<HostFilterListModel>()), services(textServices ? *textServices : ownServices)
{
    ParamContainer& params = getParams();
    params.addParam("resetActivity", kResetActivity);
    for (const FlagParameter& entry : kFlagParameters)
        if (IParameter* parameter = params.addParam(entry.name, entry.tag))
            parameter->setValue(Variant(int32(entry.initial ? 1 : 0)), false);
    // One array per counter name, each holding that counter's parameter for every connection kind,
    // in kind order.
    ParamList::ParamArray* arrays[4] = {};
    for (int32 counter = 0; counter < 4; ++counter)
        arrays[counter] = &params.addArray(CString(kCounterNames[counter]));
    for (int32 kind = 0; kind < kConnectionKinds; ++kind)
        for (int32 counter = 0; counter < 4; ++counter)
        {
            // Tags run through the four counters of a kind before the next kind begins: kind 1,
            // counter 2 gets kCountersBase + 6. Changing the order of kCounterNames therefore
            // moves the tags too.
            IParameter* parameter =
                params.addString(CString(kCounterNames[counter]), kCountersBase + 4 * kind + counter);
            counters[kind][counter] = parameter;
            // The temporary pointer takes a reference of its own, and detach leaves that one to
            // the array.
            arrays[counter]->add(SharedPtr<IParameter>(parameter).detach());
        }
    droppedEvents = params.addString("droppedEvents", kDroppedEvents);
    addObject(CString(kEventList), static_cast<IItemModel*>(eventList.get()));
    addObject(CString(kHostFilter), static_cast<IItemModel*>(hostFilter.get()));
}

// The monitor may go while still enabled, so it must leave the manager's listeners before the
// lists that onPacket uses are gone.
NetworkActivityMonitor::~NetworkActivityMonitor()
{
    if (enabled && manager)
        manager->removeListener(this);
    stopTimer();
    // The event list is shared and may outlive the monitor, so it has to let go of the text
    // services it was given in flush.
    eventList->releaseServices();
}

tresult NetworkActivityMonitor::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(ITimerTask, iid, object)
    return Component::queryInterface(iid, object);
}

void NetworkActivityMonitor::setEnabled(bool state)
{
    // A repeated state changes nothing, so the listener is not added or removed twice.
    if (state == enabled)
        return;
    enabled = state;
    if (enabled)
    {
        startTimer(0, true);
        if (manager)
            manager->addListener(this);
        return;
    }
    // The listener goes before the list is cleared; the other way round, packets still coming in
    // could fill it again. The host filter is left as it is, so a host the user unchecked stays
    // filtered when monitoring starts again.
    if (manager)
        manager->removeListener(this);
    eventList->clear();
    stopTimer();
}

void NetworkActivityMonitor::reset()
{
    if (manager)
        manager->reset();
    eventList->clear();
    // Shows the new totals at once instead of at the next tick.
    updateCounters();
}

void NetworkActivityMonitor::update()
{
    updateCounters();
    eventList->flush(services);
    hostFilter->refresh();
}

void NetworkActivityMonitor::updateCounters()
{
    // Without statistics the counter texts keep their last values, while the dropped count below
    // is still renewed.
    const NetworkStatistics* statistics = manager ? manager->getStatistics() : nullptr;
    if (statistics)
        for (int32 kind = 0; kind < kConnectionKinds; ++kind)
        {
            const NetworkStatistics::Counters& c = statistics->kinds[kind];
            // The indexes 0 to 3 follow kCounterNames, so a change of order there must be made
            // here as well.
            setText(counters[kind][0], byteText(c.bytesReceived));
            setText(counters[kind][1], byteText(c.bytesSent));
            setText(counters[kind][2], countText(c.eventsReceived));
            setText(counters[kind][3], countText(c.eventsSent));
        }
    setText(droppedEvents, countText(eventList->countDropped()));
}

void NetworkActivityMonitor::packetSent(int32 kind, const Packet* packet, int32 size, const char* host)
{
    onPacket(kind, packet, size, host, NetworkEvent::kSent);
}

void NetworkActivityMonitor::packetReceived(int32 kind, const Packet* packet, int32 size, const char* host)
{
    onPacket(kind, packet, size, host, NetworkEvent::kReceived);
}

void NetworkActivityMonitor::onPacket(int32 kind, const Packet* packet, int32 size, const char* host,
                                      int32 direction)
{
    // The host is looked up before the event's kind is checked, so a host whose events are all
    // hidden by the flags still appears in the filter list. A packet that fails a test here is
    // never captured.
    if (!packet || !hostFilter->admits(host) || !eventList->accept(kind, packet->code))
        return;
    eventList->push(NetworkEvent::capture(kind, packet, size, host, direction, int64(GetSystemTicks())));
}

bool NetworkActivityMonitor::paramChanged(IParameter* parameter)
{
    const int32 tag = parameter->getTag();
    if (tag == kResetActivity)
    {
        reset();
        return true;
    }
    for (const FlagParameter& entry : kFlagParameters)
        if (entry.tag == tag)
        {
            Variant value;
            parameter->getValue(value);
            eventList->setFlag(entry.flag, value.asInt() != 0);
            return true;
        }
    return Component::paramChanged(parameter);
}

bool NetworkActivityMonitor::setProperty(const CString& name, const Variant& value)
{
    if (name == ActivityTrigger::kProperty)
    {
        const uint16 type = value.getType();
        // A value that is neither an integer nor a float, such as a text, counts as off.
        setEnabled((type == VariantData::kInt || type == VariantData::kFloat) && value.asInt() != 0);
        return true;
    }
    return Component::setProperty(name, value);
}

bool NetworkActivityMonitor::getProperty(Variant& value, const CString& name)
{
    if (name == ActivityTrigger::kProperty)
    {
        value = Variant(int32(enabled ? 1 : 0));
        return true;
    }
    return Component::getProperty(value, name);
}

IView* NetworkActivityMonitor::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    // The monitor hands itself over as the controller, and the trigger sets the property in its
    // constructor, so monitoring is already on when this call returns.
    if (name == ActivityTrigger::kViewName)
        return UserControl::handOverView(new ActivityTrigger(bounds, static_cast<IObject*>(this)));
    return Component::createView(name, data, bounds);
}

} // namespace Vantorin::QX
