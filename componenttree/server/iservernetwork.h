// IServerNetwork: what a server root is handed at initialize when it must serve somewhere other
// than the process's device network: a simulated mixer's firmware gives its own network, which
// reaches the host's clients over the mixer's mailboxes. Main thread only.
#pragma once

#include "platform/base/unknown.h"
#include "platform/qxnet/qxnet.h"

namespace Vantorin::QX
{

struct IServerNetwork : Zyk::IUnknown
{
    // The network to register with and send through; it outlives the server's registration.
    virtual INetworkManager* getServerNetwork() = 0;

    // {DD521567-5E1C-4659-A079-D852D7BED271}
    ZYK_DECLARE_IID(0xDD521567, 0x5E1C, 0x4659, 0xA0, 0x79, 0xD8, 0x52, 0xD7, 0xBE, 0xD2, 0x71)
};

} // namespace Vantorin::QX
