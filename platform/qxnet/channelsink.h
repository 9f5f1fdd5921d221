// The sink of an attached channel: writes each packet handed to the server's handler onto the
// channel. Main thread (it is called from the handler during delivery).
#pragma once

#include "platform/qxnet/networkmanager.h"

namespace Vantorin::QX
{

class ChannelSink : public IChannelSink
{
public:
    ChannelSink(NetworkManager& manager, int32 serverId) : manager(manager), serverId(serverId) {}

    // context is the delivery that the handler received.
    tresult forward(void* context) override
    {
        auto* delivery = static_cast<NetworkManager::Delivery*>(context);
        return delivery ? manager.forwardToChannel(serverId, *delivery) : Zyk::kResultFailed;
    }

private:
    NetworkManager& manager;
    int32 serverId;
};

} // namespace Vantorin::QX
