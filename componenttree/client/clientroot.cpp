/*
 * Mirrors a server's component tree in local components and carries changes both ways. Local edits
 * enter through paramChanged, paramEdit and previewParam, which turn a mirrored parameter into its
 * path below this root and send a packet or message. Server packets arrive through the
 * ClientImplementation hooks: onParamPacket changes a single parameter, while onMessagePacket
 * decodes a message and passes it to notify here or on a child node. A "Synchronize" message
 * updates the tree level by level, and buildSynchronize gathers the same kind of levels for
 * sending. The editing state and the recent-edit list link the two directions, so that echoes do
 * not disturb a gesture.
 */
#include "componenttree/client/clientroot.h"

#include "componenttree/wire/messageattributes.h"
#include "componenttree/wire/messagepacket.h"
#include "componenttree/wire/parampackets.h"
#include "componenttree/wire/remotemenu.h"
#include "componenttree/wire/remoteparamvalue.h"
#include "componenttree/wire/synclevel.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/debug.h"
#include "platform/base/zykassert.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ClientRootComponent, RemoteComponent)

namespace
{

// Accepts null, so the result of a lookup can be passed in without a test of its own.
bool isMirrored(IParameter* parameter)
{
    return parameter && parameter->getState(ConsoloComponent::kRemote);
}

bool isMessage(IMessage& message, const char* name)
{
    return std::strcmp(message.getID().str(), name) == 0;
}

// Byte by byte where they stand: parameter names are a few bytes, shorter than a call to
// strcmp costs.
bool sameName(const char* a, const char* b)
{
    // Stops at the first difference or at the end of a. "Gain" against "Gains" stops at 0 against
    // 's' and is no match.
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// Whether the node's name is the ASCII text; false for any other byte, which the caller then
// looks up the long way.
bool hasAsciiName(const ObjectNode& node, const char* ascii)
{
    const uchar16* chars = node.getName().getChars();
    // A node name shorter than the text fails inside the loop, because its closing 0 differs from
    // the next letter. A longer one fails at the return, where the name must end too.
    for (; *ascii; ++chars, ++ascii)
        if (uint8(*ascii) >= 0x80 || *chars != uchar16(*ascii))
            return false;
    return *chars == 0;
}

} // namespace

ClientRootComponent::ClientRootComponent(const String& name)
    : RemoteComponent(name), names(ClientIdentity::ofThisComputer())
{
    setIdleWork(); // the keep-alive, also when the root hangs below another tree
}

// The identity texts are copied and not gathered from the system again, while the
// ClientImplementation part registers the copy under its own client id.
ClientRootComponent::ClientRootComponent(const ClientRootComponent& other)
    : RemoteComponent(other), ClientImplementation(other), keepEnableStates(other.keepEnableStates),
      sendEditPackets(other.sendEditPackets), names(other.names)
{
}

ClientRootComponent::~ClientRootComponent() = default;

tresult ClientRootComponent::queryInterface(const UIDBytes& iid, void** object)
{
    return RemoteComponent::queryInterface(iid, object);
}

IParamObserver* ClientRootComponent::getRemoteRoot()
{
    return this;
}

tresult ClientRootComponent::sendMessage(MessageAttributes& message)
{
    ZYK_ASSERT(GetMainLoop().isMainThread());
    // The ids are written into the message itself, so this must come before the packet is built
    // from it.
    message.setSenderId(Variant(getClientId()));
    message.setReceiverId(Variant(getServerId()));
    MessagePacket packet(message, MessagePacket::isSentCompressed(message.getId(), false));
    const tresult result = packet.isValid() ? network().send(&packet, kSendReliable) : kResultFailed;
    // Without a server the message was meant for nobody: nothing failed that a log should tell.
    if (result != kResultOk && getServerId() != 0)
        debugWarning("Message to server %d not sent: %s\n", int(getServerId()),
                     message.getDebugText().c_str());
    return result;
}

// The order matters: the network manager is told the subscription state from before the call, so
// setSession comes after it, and sendMessage reads the receiver from the session, so setSession
// comes before that.
void ClientRootComponent::subscribe(int32 serverId)
{
    MessageAttributes message("Subscribe");
    names.writeTo(message);
    network().setClientConnection(getClientId(), serverId, true, isSubscribed());
    setSession(serverId, true);
    sendMessage(message);
}

// Without the message only the server id is cleared and the subscribed flag stays as it was; the
// id of 0 is what makes later packets fail the server check.
void ClientRootComponent::unsubscribe(bool sendMessageToo)
{
    if (sendMessageToo)
    {
        MessageAttributes message("Unsubscribe");
        network().setClientConnection(getClientId(), getServerId(), false, isSubscribed());
        // The server id is kept for now, since sendMessage still needs it as the receiver. It is
        // cleared at the end of the method.
        setSession(getServerId(), false);
        sendMessage(message);
    }
    fileTransfers().clientGone(getClientId(), false);
    setSession(0, isSubscribed());
}

void ClientRootComponent::sendSynchronize()
{
    MessageAttributes message("Synchronize");
    buildSynchronize(*this, message);
    sendMessage(message);
}

bool ClientRootComponent::parameterPath(IParameter& parameter, MutableCString& path) const
{
    return ParamPackets::pathBelow(*this, parameter, path);
}

// Returns true on each path, also when the parameter is not mirrored, has no path below this root
// or sends are suspended.
bool ClientRootComponent::paramChanged(IParameter* parameter)
{
    MutableCString path;
    if (!isMirrored(parameter) || areSendsSuspended() || !parameterPath(*parameter, path))
        return true;
    OutgoingParamPacket packet;
    sendPacket(packet.buildValue(*parameter, path.str(), 0));
    return true;
}

void ClientRootComponent::paramEdit(IParameter* parameter, bool begin)
{
    if (!isMirrored(parameter))
        return;
    // The state and the edit note are kept even when no edit packet goes out, because
    // onParamPacket relies on both to hold back echoes.
    parameter->setState(kEditing, begin);
    if (!begin)
        noteEdited(parameter);
    MutableCString path;
    if (!sendEditPackets || areSendsSuspended() || !parameterPath(*parameter, path))
        return;
    ParamEditPacket packet;
    packet.init(begin);
    packet.setPath(path.str());
    sendPacket(packet);
}

// Sends what the preview asks for but returns false in each case, also after sending.
bool ClientRootComponent::previewParam(IParameter* parameter, ParamPreviewEvent& event)
{
    MutableCString path;
    if (!isMirrored(parameter) || areSendsSuspended() || !parameterPath(*parameter, path))
        return false;
    if (event.kind == ParamPreviewEvent::kValue)
    {
        // Ends the editing state, which would otherwise make onParamPacket drop the values that
        // come back for this parameter.
        parameter->setState(kEditing, false);
        ParamValuePacket packet;
        packet.init();
        packet.setPath(path.str());
        // The previewed value goes out in two steps: first normalized by the parameter's own
        // scale, then converted to the remote form. The parameter itself is not set here.
        packet.value = float(RemoteParamValue(parameter).toRemote(parameter->toNormalized(event.value)));
        sendPacket(packet);
    }
    else if (event.kind == ParamPreviewEvent::kMenu && parameter->getType() == IParameter::kString)
    {
        // Asks for the menu by parameter path. The items come in a message of the same name, which
        // onUpdateMenu handles.
        MessageAttributes message("UpdateMenu");
        message.setCString("paramName", path.str(), kEncodingASCII);
        sendMessage(message);
    }
    return false;
}

// Both the single-parameter packets and the synchronize pass set the enabled state through here,
// so keepEnableStates shields local states from both.
void ClientRootComponent::applyEnabled(IParameter& parameter, bool enabled)
{
    if (!keepEnableStates)
        parameter.enable(enabled);
}

// Packets for an unknown path or a parameter that is not mirrored are ignored. A value held back
// as an echo returns before the end, so its disabled flag is not applied either. Strings, colors,
// ranges and lists are applied even during an edit.
void ClientRootComponent::onParamPacket(const ParamPacket& packet)
{
    IParameter* parameter = findParameterByPath(String(std::string(packet.getPath()).c_str()));
    if (!isMirrored(parameter))
        return;
    switch (packet.code)
    {
    case kParamValue:
        // The user's own gesture wins over echoes of it; a float's echo may lag its edit.
        if (parameter->getState(kEditing))
            return;
        if (parameter->getType() == IParameter::kFloat && isRecentlyEdited(parameter))
            return;
        ParamPackets::applyValue(*parameter, packet, false);
        break;
    case kParamString:
    case kParamColor:
        ParamPackets::applyValue(*parameter, packet, false);
        break;
    case kParamRange:
        ParamPackets::applyRange(*parameter, static_cast<const ParamRangePacket&>(packet));
        break;
    case kParamStrList:
        ParamPackets::applyList(*parameter, static_cast<const ParamStrListPacket&>(packet));
        break;
    default:
        return;
    }
    applyEnabled(*parameter, (packet.flags & kParamFlagDisabled) == 0);
}

void ClientRootComponent::onMessagePacket(const Packet& packet)
{
    // A whole tree comes as one "Synchronize": its levels are read flat, not as a list each.
    auto message = SharedPtr<MessageAttributes>::adopt(new MessageAttributes(packet, "Synchronize"));
    if (const MessageBodyStatus status = message->getBodyStatus(); status != kBodyOk)
    {
        // An undecodable body is nameless, so no handler would ever hear of it.
        const uint32 size =
            packet.size == kBodyPacketWireSize ? static_cast<const BodyPacket&>(packet).bodyLength : 0;
        debugWarning("Message from server %d refused: %s (%u bytes)\n", int(packet.sourceId),
                     bodyStatusText(status), unsigned(size));
        onMessageRefused(status, size);
        return;
    }
    const String url = message->getUrl();
    // An empty url addresses this root; any other names a node below it. A message for a node that
    // does not exist here is dropped without a report.
    IObserver* target = this;
    if (!url.isEmpty())
    {
        ObjectNode* node = lookupChild(url);
        if (!node)
            return;
        target = node;
    }
    // The null subject marks the message as one from the network: notify handles the session
    // messages only when there is no subject.
    target->notify(nullptr, *message);
}

void ClientRootComponent::notify(ISubject* subject, IMessage& message)
{
    MessageAttributes* attributes = MessageAttributes::fromMessage(&message);
    // Anything with a subject, or that is not a MessageAttributes, is a local notification and
    // belongs to the base class.
    if (!attributes || subject)
    {
        RemoteComponent::notify(subject, message);
        return;
    }
    if (isMessage(message, "Synchronize"))
        onSynchronize(*attributes);
    else if (isMessage(message, "SubscriptionReply"))
        onSubscriptionReply(*attributes);
    else if (isMessage(message, "SubscriptionLost"))
        onSubscriptionLost(*attributes);
    else if (isMessage(message, "UpdateMenu"))
        onUpdateMenu(*attributes);
}

void ClientRootComponent::onSynchronize(MessageAttributes& message)
{
    // Received, the tree comes recorded flat; a message built here holds it as lists, and so
    // does a received one for the parts that came before its name.
    bool hasLists = false;
    for (int32 i = 0; i < message.countAttributes() && !hasLists; ++i)
        hasLists = message.getAttributeAt(i)->getValue().getType() == Variant::kObject;
    if (!hasLists)
    {
        applySynchronize(*this, message.getRecord(), FlatAttributes::kNone);
        return;
    }
    // The lists go in before the record, and applySynchronize takes the first member of each name,
    // so a part present in both is read from the lists.
    FlatAttributes levels;
    levels.append(message);
    if (!message.getRecord().isEmpty())
        levels.append(message.getRecord());
    applySynchronize(*this, levels, FlatAttributes::kNone);
}

// Subscribes again to the same server. After unsubscribe the id is 0, so a notice that arrives
// late does not bring the session back.
void ClientRootComponent::onSubscriptionLost(MessageAttributes&)
{
    if (getServerId() != 0)
        subscribe(getServerId());
}

void ClientRootComponent::onUpdateMenu(MessageAttributes& message)
{
    const MutableCString path = message.getCString("paramName", kEncodingASCII);
    IParameter* parameter = findParameterByPath(String(path.str()));
    UnknownPtr<ISubject> subject{parameter};
    if (!parameter || !subject)
        return;
    // The handler gets the parameter's path and not its pointer, so the menu's commands name the
    // parameter in the same form as the message did.
    auto handler = SharedPtr<MenuCommandHandler>::adopt(new MenuCommandHandler(*this, path));
    SharedPtr<IMenu> menu = RemoteMenus::readItems(message, handler.get());
    if (!menu)
        return;
    Variant argument;
    argument.setObject(menu.get());
    Message update("updateMenu", argument);
    // The observers of the parameter receive the menu during this call, while the local pointer
    // still holds it.
    subject->signal(update);
}

void ClientRootComponent::onIdle()
{
    sendKeepAlive();
    RemoteComponent::onIdle();
}

// Applies one level to one component and calls itself for each child. The same flat record serves
// the whole tree; level is the index of the list to read, with kNone for the top level.
void ClientRootComponent::applySynchronize(ConsoloComponent& component, const FlatAttributes& levels,
                                           FlatAttributes::Index level)
{
    using Index = FlatAttributes::Index;
    // The level's parts in one pass over its members: the first member of each name, when it
    // is a list.
    static const char* const kParts[] = {"values", "states", "strings", "ranges", "children"};
    // Differs from kNone to tell a name not met yet from one whose first member was no list. If
    // "values" comes first as a number and later as a list, the number settles it as kNone and the
    // list is ignored.
    constexpr Index kUnseen = -2;
    Index parts[] = {kUnseen, kUnseen, kUnseen, kUnseen, kUnseen};
    for (Index member = levels.begin(level); member < levels.end(level); member = levels.after(member))
        for (std::size_t k = 0, first = uint8(levels.name(member)[0]); k < std::size(kParts); ++k)
            if (parts[k] == kUnseen && first == uint8(kParts[k][0]) &&
                std::strcmp(levels.name(member), kParts[k]) == 0)
            {
                parts[k] = levels.isList(member) ? member : FlatAttributes::kNone;
                break;
            }
    for (Index& part : parts)
        part = part == kUnseen ? FlatAttributes::kNone : part;
    const Index values = parts[0], states = parts[1], strings = parts[2], ranges = parts[3],
                children = parts[4];
    // The parts list a level's parameters in the same order, so each search starts where the
    // last one ended.
    Index lastState = FlatAttributes::kNone, lastText = FlatAttributes::kNone,
          lastRange = FlatAttributes::kNone;
    auto findIn = [&](Index list, const char* name, Index& last)
    {
        // A missing part must stop here, because kNone passed on as a list would mean the top
        // level and the search would run over the wrong members.
        if (list == FlatAttributes::kNone)
            return FlatAttributes::kNone;
        const Index found =
            levels.find(list, name, last == FlatAttributes::kNone ? last : levels.after(last));
        // The position moves only on a hit, so a parameter without an entry in this part does not
        // lose the place for the next one.
        if (found != FlatAttributes::kNone)
            last = found;
        return found;
    };
    int32 nextParam = 0;
    // The test of values against kNone is needed for the same reason as in findIn: without it, a
    // level that has no "values" would walk the members of the top level as if they were values.
    for (Index entry = levels.begin(values); values != FlatAttributes::kNone && entry < levels.end(values);
         entry = levels.after(entry))
    {
        const char* name = levels.name(entry);
        // Values come in the order of the parameters, some left out: the few after the last
        // one found are tried before a lookup.
        const ParamList& params = component.getParams();
        IParameter* parameter = nullptr;
        // With nextParam at 3, the parameters 3 to 6 are tried. A match at 5 moves nextParam to 6;
        // a parameter found by the lookup below leaves it at 3. Order affects only the speed, not
        // which name is matched.
        for (int32 i = nextParam; !parameter && i < std::min(params.count(), nextParam + 4); ++i)
            if (IParameter* candidate = params.at(i); sameName(candidate->getName().str(), name))
            {
                parameter = candidate;
                nextParam = i + 1;
            }
        if (!parameter)
            parameter = params.lookup(CString(name));
        if (!isMirrored(parameter))
            continue;
        const Variant& value = levels.value(entry);
        const bool number = value.getType() == Variant::kInt || value.getType() == Variant::kFloat;
        // List texts or range go in before the value, so that the value meets the parameter's new
        // limits. A list parameter without texts in the message falls back to its range.
        if (number && parameter->getState(kMutable))
        {
            const Index texts = parameter->getType() == IParameter::kList ? findIn(strings, name, lastText)
                                                                          : FlatAttributes::kNone;
            if (texts != FlatAttributes::kNone)
                ParamPackets::applyListTexts(*parameter, levels, texts);
            else if (const Index range = findIn(ranges, name, lastRange); levels.isList(range))
                ParamPackets::applyRangeObject(*parameter, levels, range);
        }
        ParamPackets::applySyncValue(*parameter, value, false);
        const Index state = findIn(states, name, lastState);
        // Bit 0 of the state means disabled, and a missing state means enabled: 1 and 3 disable,
        // 0, 2 and no entry enable.
        applyEnabled(*parameter, !(state != FlatAttributes::kNone && (levels.value(state).asInt() & 1)));
    }
    // Children come in the order of the component's children too: the next one is tried first.
    int32 nextChild = 0;
    for (Index entry = levels.begin(children);
         children != FlatAttributes::kNone && entry < levels.end(children); entry = levels.after(entry))
    {
        const char* name = levels.name(entry);
        ObjectNode* child = nextChild < component.countChildren() ? component.getChild(nextChild) : nullptr;
        // Only a match in sequence moves nextChild. If the component has A, B, C and the message
        // lists B, C, then A stays next and both are found by findChild, with the same result.
        if (child && hasAsciiName(*child, name))
            ++nextChild;
        else
            child = component.findChild(String(name));
        // The class test comes before the cast, so a child of another kind that happens to bear
        // the name is passed over, as is an entry that is not a list.
        if (child && child->isKindOf(RemoteComponent::kClass) && levels.isList(entry))
            applySynchronize(*static_cast<ConsoloComponent*>(child), levels, entry);
    }
}

// Fills level with the mirrored values of the component and, through the callback, those of its
// children. The result tells whether there was anything to write, so a component without values
// still counts when a child has some.
bool ClientRootComponent::buildSynchronize(ConsoloComponent& component, Attributes& level)
{
    auto values = makeShared<Attributes>();
    for (int32 i = 0; i < component.getParams().count(); ++i)
        if (IParameter* parameter = component.getParams().at(i); isMirrored(parameter))
            ParamPackets::writeSyncValue(*values, *parameter);
    if (!values->isEmpty())
        level.setObject("values", values.get(), IAttributes::kShare);
    // Built before the return expression and not inside it, where the || would skip the children
    // of any component that has values of its own.
    const bool children = SyncLevel::buildChildren(level, component, RemoteComponent::kClass,
                                                   [&](ConsoloComponent& child, Attributes& childLevel)
                                                   { return buildSynchronize(child, childLevel); });
    return !values->isEmpty() || children;
}

} // namespace Vantorin::QX
