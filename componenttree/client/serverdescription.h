// ServerDescription: what the program knows of one server that the device network library
// announced: the descriptor's texts (title and version split at the last "/", type, model
// class, identifier, interface type) and the library's server information (name, host, key,
// info flags). Made on the thread of the announcement and handed over in one queued message;
// from then on shared by reference (the network item retains it for its lifetime, a control
// panel that connects to the server may hold it too) and only read.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/uid.h"
#include "platform/qxnet/qxnet.h"
#include "platform/zyktext/string.h"

namespace Vantorin::QX
{

// The server as a control panel sees it when it connects.
struct IServerDescription : Zyk::IUnknown
{
    virtual Zyk::int32 getServerId() const = 0;
    // Network, FireWire, USB or Thunderbolt (kInterfaceNetwork ...).
    virtual Zyk::int32 getInterfaceType() const = 0;
    virtual const Zyk::String& getIdentifier() const = 0;
    virtual Zyk::uint32 getInfoFlags() const = 0;
    // The device's name: the server's title without its version.
    virtual const Zyk::String& getTitle() const = 0;

    // {D09022EC-F588-4825-9CA8-A0E72F467E5E}
    ZYK_DECLARE_IID(0xD09022EC, 0xF588, 0x4825, 0x9C, 0xA8, 0xA0, 0xE7, 0x2F, 0x46, 0x7E, 0x5E)
};

class ServerDescription : public Zyk::Object, public IServerDescription
{
    ZYK_DECLARE_CLASS(ServerDescription, Zyk::Object)

    static constexpr Zyk::uint32 kInterfaceTypeMask = 0xF;
    // The description's state: made (0), or announced (2) once the library has handed the
    // server's record with it. Only announced servers are served by the measurement function.
    static constexpr Zyk::int32 kStateNone = 0;
    static constexpr Zyk::int32 kStateAnnounced = 2;

    ServerDescription() = default;
    ServerDescription(const ServerDescription& other) = default;

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Object)
    Object* clone() const override { return new ServerDescription(*this); }

    // Takes the descriptor's texts (UTF-8; null texts count as empty) and flags. A model class
    // text that is missing or not a braced UID gives the null UID.
    void assign(const ServerDescriptor& descriptor);
    // Takes the texts (UTF-8 up to their NUL, never past the field), flags and key.
    void assign(const ServerInfo& info);

    void setServerId(Zyk::int32 id) { serverId = id; }
    void setItemName(const Zyk::String& name) { itemName = name; }
    void setState(Zyk::int32 newState) { state = newState; }
    Zyk::int32 getState() const { return state; }

    Zyk::uint32 getDescriptorFlags() const { return descriptorFlags; }
    const Zyk::String& getName() const { return name; }
    const Zyk::String& getHostName() const { return hostName; }
    Zyk::uint16 getServerKey() const { return serverKey; }
    const Zyk::String& getTitle() const override { return title; }
    const Zyk::String& getVersion() const { return version; }
    const Zyk::String& getType() const { return type; }
    const Zyk::UID& getModelClassId() const { return modelClassId; }
    // Names the server's network item: a unique ID made when the server was announced.
    const Zyk::String& getItemName() const { return itemName; }

    // IServerDescription
    Zyk::int32 getServerId() const override { return serverId; }
    Zyk::int32 getInterfaceType() const override { return Zyk::int32(descriptorFlags & kInterfaceTypeMask); }
    const Zyk::String& getIdentifier() const override { return identifier; }
    Zyk::uint32 getInfoFlags() const override { return infoFlags; }

private:
    Zyk::int32 serverId = 0;
    Zyk::int32 state = kStateNone;
    Zyk::uint32 infoFlags = 0;
    Zyk::String name;
    Zyk::String hostName;
    Zyk::uint16 serverKey = 0;
    Zyk::String title;
    Zyk::String version;
    Zyk::String type;
    Zyk::UID modelClassId;
    Zyk::uint32 descriptorFlags = 0;
    Zyk::String itemName;
    Zyk::String identifier;
};

} // namespace Vantorin::QX
