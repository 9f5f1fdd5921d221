// The library's entry points: the process-wide managers, and the diagnostics of the network
// manager for tests.
#include "platform/qxnet/activitymanager.h"
#include "platform/qxnet/filetransfermanager.h"
#include "platform/qxnet/networkmanager.h"

namespace Vantorin::QX
{

SocketIo::LoadStats networkLoadStats()
{
    return NetworkManager::instance().loadStats();
}

void resetNetworkLoadStats()
{
    NetworkManager::instance().resetLoadStats();
}

uint16 networkSessionPort()
{
    return NetworkManager::instance().sessionPort();
}

} // namespace Vantorin::QX

Vantorin::QX::INetworkManager* QXGetNetworkManager()
{
    return &Vantorin::QX::NetworkManager::instance();
}

Vantorin::QX::IFileTransferManager* QXGetFileTransferManager()
{
    return &Vantorin::QX::FileTransferManager::instance();
}

Vantorin::QX::INetworkActivityManager* QXGetNetworkActivityManager()
{
    return &Vantorin::QX::ActivityManager::instance();
}
