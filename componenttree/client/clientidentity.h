// ClientIdentity: the five texts with which a client introduces itself to a server in
// "Subscribe". The host program's names come from the object it publishes as "hostapp"; the
// other three describe this computer:
//   clientInternalName  the host program's id; empty when there is no "hostapp"
//   clientName          the host program's title; empty when there is no "hostapp"
//   clientType          the computer's model (DMI product name), printable ASCII; "PC" when
//                       the system does not tell it
//   clientDescription   the computer's host name, decomposed and reduced to printable ASCII
//   clientIdentifier    an identifier of this computer for this application: the braced UID
//                       text of HMAC-SHA256 keyed with the machine id over this application's
//                       fixed UID (as systemd's application-specific machine ids are made), so
//                       it stays the same across runs but gives away neither the machine id
//                       nor a key that other programs on the network see; empty when there is
//                       no valid machine id
// README.md ("Subscribe" names) documents the same for users.
//
// A value; gathered on the main thread.
#pragma once

#include "platform/zyktext/string.h"

namespace Zyk
{
class Attributes;
}

namespace Vantorin::QX
{

struct ClientIdentity
{
    Zyk::String clientName;
    Zyk::String clientInternalName;
    Zyk::String clientType;
    Zyk::String clientDescription;
    Zyk::String clientIdentifier;

    static constexpr const char* kDefaultClientType = "PC";

    // This computer's identity, with the host program's names when it publishes them.
    static ClientIdentity ofThisComputer();
    // Writes the five texts under their own names ("clientName" ...) into a message.
    void writeTo(Zyk::Attributes& message) const;

    // The parts that ofThisComputer reads from the system, each from the text it read. A model
    // text that has nothing printable gives kDefaultClientType; a machine id that is not 32 hex
    // digits (a line end after them allowed) gives an empty identifier.
    static Zyk::String typeFromModel(const char* model);
    static Zyk::String descriptionFromHostName(const char* hostName);
    static Zyk::String identifierFromMachineId(const char* machineId);
};

// The host program's four-text description (its id, title, version and maker) from the
// object published as "hostapp". False, with the four texts unchanged, when there is no such
// object or it does not describe itself.
bool registerWithHostApp(Zyk::String& id, Zyk::String& title, Zyk::String& version, Zyk::String& company);

} // namespace Vantorin::QX
