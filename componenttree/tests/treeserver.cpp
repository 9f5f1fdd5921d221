// The server process of the two-process tests and of the benchmark. Usage:
//   componenttree_treeserver <discovery port> <model document>
// It builds the model's template "Mixer" into a server root (component "aux" of the alias class,
// its colour standing for line/ch1/volume, which has none), gives the tree values of its own,
// announces it as "Tree Server/1" on loopback and prints "ready <server id>". Beside it, the
// raw server "Echo/1" sends every PV and ZM back to its sender as it came, so that a benchmark
// can measure the device network alone between the same two processes. Setting
// line/ch1/gain from a client replaces the entries of line/ch1/mode with that scenario's
// (remotetreefixture.h). A line "quit" on standard input ends the process.
#include "componenttree/model/componentclassregistry.h"
#include "componenttree/server/serveraliascomponent.h"
#include "componenttree/server/serverroot.h"
#include "componenttree/tests/remotetreefixture.h"
#include "framework/components/listparam.h"
#include "platform/base/iparamtypes.h"
#include "platform/qxnet/tests/testsupport.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/string.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::QX::Test;

namespace
{

class TreeServer : public ServerRootComponent
{
public:
    // A client's change of the scenario parameter brings new list entries, as a device changes
    // a list when a type changes.
    bool paramChanged(IParameter* parameter) override
    {
        if (parameter == findParameterByPath(String(kScenarioParameter)))
            if (auto* list = unknown_cast<ListParam>(findParameterByPath(String(kScenarioList))))
            {
                list->removeAll();
                for (const std::string& entry : listScenario(valueOf(*parameter)))
                    list->appendString(String::fromUTF8(entry.c_str()), -1);
                list->signalRangeChanged();
            }
        return ServerRootComponent::paramChanged(parameter);
    }

private:
    static int valueOf(IParameter& parameter)
    {
        Variant value;
        parameter.getValue(value);
        return value.asInt();
    }
};

// Sends every PV and ZM back to its sender, ids turned round.
struct Echo : IEventHandler
{
    template <class Record>
    static tresult sendBack(const Packet& packet)
    {
        Record reply;
        std::memcpy(static_cast<void*>(&reply), &packet, sizeof(reply));
        std::swap(reply.sourceId, reply.destinationId);
        return QXGetNetworkManager()->send(&reply, kSendReliable);
    }

    tresult handleEvent(void*, const Packet* packet) override
    {
        if (packet->code == kParamValue)
            return sendBack<ParamValuePacket>(*packet);
        if (packet->code == kZipMessage)
            return sendBack<BodyPacket>(*packet);
        return 0;
    }
};

Object* createAlias(const CString&, ConsoloComponent*, int32)
{
    return new ServerAliasComponent;
}

bool quitRequested()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0)
        return false;
    char line[64] = {};
    return !std::fgets(line, sizeof(line), stdin) || std::strncmp(line, "quit", 4) == 0;
}

ServerDescriptor describe(const char* title)
{
    ServerDescriptor descriptor;
    descriptor.title = title;
    descriptor.type = "AUD";
    descriptor.identifier = title;
    return descriptor;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    GetMainLoop().setMainThread();
    INetworkManager* manager = QXGetNetworkManager();
    INetworkManager::Settings settings = QxTest::loopbackSettings(uint16(std::atoi(argv[1])));
    // A benchmark's client may take long over a large tree; the test's short silences are for
    // failures it provokes, which this process never sees.
    settings.sessionSilenceMs = settings.serverSilenceMs = 3000;
    manager->setSettings(settings);
    manager->setLocalName("tree-server");
    if (manager->start() != 0)
        return 3;

    ComponentClassRegistry::instance().registerClass(kAliasClassName, &createAlias);
    auto server = SharedPtr<TreeServer>::adopt(new TreeServer);
    if (!buildRemoteTree(*server, argv[2], ServerComponent::kClass, true) ||
        server->initialize(nullptr) != kResultOk)
        return 4;
    if (UnknownPtr<IAliasParam> colour{server->findParameterByPath(String("aux/colour"))})
        colour->setOriginal(server->findParameterByPath(String("line/ch1/volume")));
    giveDistinctValues(*server);

    Echo echo;
    int32 echoId = 0;
    const ServerDescriptor tree = describe("Tree Server/1"), raw = describe("Echo/1");
    if (server->addToNetwork(tree, kServerAnnounced) != kResultOk ||
        manager->addServer(&echoId, &echo, &raw, kServerAnnounced) != kResultOk)
        return 5;
    std::printf("ready %d\n", int(server->getServerId()));
    std::fflush(stdout);

    while (!quitRequested())
    {
        manager->processPeriodic();
        GetMainLoop().pump(0);
        manager->waitForEvents(5);
    }
    manager->removeServer(&echo);
    server->removeFromNetwork();
    server->terminate();
    server.reset();
    manager->processPeriodic();
    manager->stop();
    return 0;
}
