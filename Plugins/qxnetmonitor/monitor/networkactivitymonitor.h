// NetworkActivityMonitor: the controller of the "Network Activity" window. While enabled (its
// window's trigger sets the property "enabled") it listens to every packet the device network
// library sends and receives, keeps the library's traffic counters on screen as four counters
// per connection kind ("@bytesReceived[kind]" ...), lists the packets that pass its filters in
// the event list and collects the hosts seen for the host filter. Disabled it listens to
// nothing and its list is empty.
//
// One per module, made on first use under the module root (ComponentSingleton). The packet
// callbacks may come on any thread and only touch the two models' locked parts; everything
// else runs on the GUI thread.
#pragma once

#include "Plugins/qxnetmonitor/monitor/hostfilterlist.h"
#include "Plugins/qxnetmonitor/monitor/networkeventlist.h"
#include "Plugins/qxnetmonitor/monitor/packettextservices.h"
#include "framework/components/application/componentsingleton.h"
#include "framework/components/component.h"
#include "framework/components/idleclient.h"
#include "platform/base/sharedptr.h"
#include "platform/qxnet/qxnet.h"

namespace Vantorin::QX
{

class NetworkActivityMonitor : public Zyk::Component,
                               public Zyk::ComponentSingleton<NetworkActivityMonitor>,
                               public Zyk::IdleClient,
                               public INetworkActivityListener
{
public:
    static constexpr const char* kComponentName = "NetworkActivityMonitor";
    static constexpr const char* kEventList = "eventList";
    static constexpr const char* kHostFilter = "hostFilter";

    enum Tags : Zyk::int32
    {
        kResetActivity = 1,
        kAutoScroll = 2,
        kShowDiscoveryEvents = 3,
        kShowKeepAliveEvents = 4,
        kShowMeterEvents = 5,
        kShowTimeCodeEvents = 6,
        kShowMulticastEvents = 7,
        kDroppedEvents = 8,
        kCountersBase = 100, // then four per connection kind
    };

    // The library's activity manager is taken once (tests hand in their own, and may hand in
    // the services the rows' texts use, which must outlive the monitor).
    explicit NetworkActivityMonitor(INetworkActivityManager* manager = QXGetNetworkActivityManager(),
                                    PacketText::Services* textServices = nullptr);
    ~NetworkActivityMonitor() override;

    bool isEnabled() const { return enabled; }
    void setEnabled(bool state);
    // Zeroes the library's counters and empties the list.
    void reset();
    // The GUI tick's work: counters, queued packets into rows, the host list.
    void update();

    NetworkEventListModel& getEventList() { return *eventList; }
    HostFilterListModel& getHostFilter() { return *hostFilter; }

    // INetworkActivityListener, on the library's thread
    void packetSent(int32 kind, const Packet* packet, int32 size, const char* host) override;
    void packetReceived(int32 kind, const Packet* packet, int32 size, const char* host) override;

    // Component
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Component)
    bool paramChanged(Zyk::IParameter* parameter) override;
    // "enabled": a number that is not 0 enables, anything else disables.
    bool setProperty(const Zyk::CString& name, const Zyk::Variant& value) override;
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    // The window's trigger ("NetworkActivityTrigger").
    Zyk::IView* createView(const Zyk::CString& name, const Zyk::Variant& data,
                           const Zyk::Rect& bounds) override;

protected:
    void onIdleTimer() override { update(); }

private:
    INetworkActivityManager* manager;
    Zyk::SharedPtr<NetworkEventListModel> eventList;
    Zyk::SharedPtr<HostFilterListModel> hostFilter;
    PacketTextServices ownServices;
    PacketText::Services& services;
    Zyk::IParameter* counters[kConnectionKinds][4] = {};
    Zyk::IParameter* droppedEvents = nullptr;
    bool enabled = false;

    void onPacket(int32 kind, const Packet* packet, int32 size, const char* host, int32 direction);
    void updateCounters();
};

} // namespace Vantorin::QX
