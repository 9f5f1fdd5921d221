// IControlPanel: how the host drives a device's control panel, whatever the model: connect it
// to a server the launcher lists, poll or listen ("propertyChanged") for its synchronisation
// state, give it its idle time and the network library's events, and disconnect it. Main
// thread.
#pragma once

#include "platform/base/unknown.h"

namespace Vantorin::QX
{

struct IServerDescription;

struct IControlPanel : Zyk::IUnknown
{
    enum SyncState : Zyk::int32
    {
        kSyncNone = 0,      // not connected
        kSyncPending = 1,   // subscribed, waiting for the tree
        kSyncCompleted = 2, // the tree is mirrored
        kSyncFailed = 3,    // the server refused the panel
    };

    // Subscribes to the described server (kept until disconnect); 0.
    virtual Zyk::tresult connect(IServerDescription* description) = 0;
    // Ends the session; with sendUnsubscribe the server is told. 0.
    virtual Zyk::tresult disconnect(bool sendUnsubscribe) = 0;
    virtual Zyk::int32 getSyncState() = 0;
    // The keep-alive and the tree's idle tick.
    virtual void idle() = 0;
    // The network library's report codes for the panel's server (kErrorConnectivity, kErrorRefused).
    virtual void handleNetworkEvent(Zyk::int32 code) = 0;

    // {52DC784C-F34A-4757-983D-15249F344906}
    ZYK_DECLARE_IID(0x52DC784C, 0xF34A, 0x4757, 0x98, 0x3D, 0x15, 0x24, 0x9F, 0x34, 0x49, 0x06)
};

} // namespace Vantorin::QX
