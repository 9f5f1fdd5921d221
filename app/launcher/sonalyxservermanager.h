// SonalyxServerManager: follows the launcher's list and keeps one measurement server
// (SonalyxServerComponent) per mixer in it. An item gets a server when its server description
// reports the state of an announced server and its model is one of the five mixers that have
// the measurement function; the server goes with the item.
//
// A component singleton under the root ("SonalyxServerManager"); its children are the servers.
// The application makes it one of the launcher's observers at start and removes it at shutdown.
// Main thread only.
#pragma once

#include "framework/components/application/componentsingleton.h"
#include "framework/components/component.h"

namespace Vantorin::QX
{

class NetworkItem;
class SonalyxServerComponent;

class SonalyxServerManager : public Zyk::Component, public Zyk::ComponentSingleton<SonalyxServerManager>
{
public:
    static constexpr const char* kName = "SonalyxServerManager";
    // The class UIDs of the mixer models that are served, as the model UID's text.
    static constexpr const char* kServedModels[] = {
        "{BB9778E4-DF19-53E6-BCF3-8030F2435095}", // C32
        "{62BA428D-20C2-B56A-1367-65DCDCA5D997}", // C24
        "{49B355DA-B610-40A0-9955-EAB6F6DEADD7}", // C16
        "{49B355DA-B611-40A0-9955-EAB6F6DEACC7}", // R32
        "{49B355DA-B612-40A0-9955-EAB6F6DEACB7}", // R16
    };

    SonalyxServerManager();
    ~SonalyxServerManager() override;

    // Whether the item gets a server.
    static bool isServed(NetworkItem& item);
    // The server of the item; null when it has none.
    SonalyxServerComponent* findServer(NetworkItem* item) const;
    Zyk::int32 countServers() const { return countChildren(); }

    // "itemAdded" and "itemRemoved" of the launcher, with the item as first argument.
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    // Terminates and releases every server, last first.
    Zyk::tresult terminate() override;

private:
    void addServer(NetworkItem& item);
    void removeServer(SonalyxServerComponent* server);
};

} // namespace Vantorin::QX
