// A device network that does nothing: every operation succeeds, and those that would hand out a
// server's record or attach a channel fail. The app's tests derive from it and record only the
// operations they look at.
#pragma once

#include "platform/qxnet/qxnet.h"

namespace Vantorin::QX
{

class NullNetworkManager : public INetworkManager
{
public:
    tresult addServer(int32*, IEventHandler*, const ServerDescriptor*, int32) override
    {
        return Zyk::kResultOk;
    }
    tresult removeServer(IEventHandler*) override { return Zyk::kResultOk; }
    tresult removeServer(int32) override { return Zyk::kResultOk; }
    tresult start() override { return Zyk::kResultOk; }
    tresult stop() override { return Zyk::kResultOk; }
    void setLocalName(const char*) override {}
    tresult addListener(INetworkListener*) override { return Zyk::kResultOk; }
    tresult removeListener(INetworkListener*) override { return Zyk::kResultOk; }
    tresult addClient(int32*, IEventHandler*) override { return Zyk::kResultOk; }
    tresult removeClient(IEventHandler*) override { return Zyk::kResultOk; }
    tresult send(const Packet*, int32) override { return Zyk::kResultOk; }
    tresult setClientConnection(int32, int32, bool, bool) override { return Zyk::kResultOk; }
    void processPeriodic() override {}
    tresult getServerInfo(ServerInfo*, int32) override { return Zyk::kResultFailed; }
    tresult attachChannel(IChannelSink**, IDataChannel*, int32, int32) override { return Zyk::kResultFailed; }
    tresult detachChannel(IDataChannel*) override { return Zyk::kResultFailed; }
    tresult rescan(int32) override { return Zyk::kResultOk; }
    tresult addErrorReporter(INetworkErrorReporter*) override { return Zyk::kResultOk; }
    tresult removeErrorReporter(INetworkErrorReporter*) override { return Zyk::kResultOk; }
    void simulateErrors() override {}
    void setSettings(const Settings&) override {}
    bool waitForEvents(int32) override { return false; }
};

} // namespace Vantorin::QX
