/*
 * Links the nodes of a published tree to their root. Signals from a node's parameters enter at
 * notify and go up to the root's broadcast; a client's command enters at the same method with
 * another message and runs on the node itself. Both the broadcast and paramChanged find the root
 * by walking the parents on each call, so a node outside a tree simply sends nothing.
 */
#include "componenttree/server/servercomponent.h"

#include "componenttree/server/serverroot.h"
#include "componenttree/wire/messageattributes.h"
#include "platform/zykgui/commands/commandmsg.h"

#include <cstring>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ServerComponent, ConsoloComponent)

namespace
{

bool isParameterMessage(IMessage& message)
{
    const char* id = message.getID().str();
    return std::strcmp(id, "changed") == 0 || std::strcmp(id, "rangeChanged") == 0;
}

} // namespace

ServerComponent::ServerComponent(const String& name, const String& title) : ConsoloComponent(name, title) {}

ServerComponent::ServerComponent(const ServerComponent& other) : ConsoloComponent(other) {}

ServerRootComponent* ServerComponent::getServerRoot()
{
    ObjectNode* parent = getParent();
    // Climbs one parent per call until the root's override answers; a parent of another class ends
    // the walk with null.
    if (parent && parent->isKindOf(ServerComponent::kClass))
        return static_cast<ServerComponent*>(parent)->getServerRoot();
    return nullptr;
}

tresult ServerComponent::initialize(IUnknown* context)
{
    // Armed before the base class starts, so a change signalled during that start already reaches
    // notify.
    for (int32 i = 0; i < getParams().count(); ++i)
        getParams().at(i)->setState(IParameter::kNotifyController, true);
    return ConsoloComponent::initialize(context);
}

void ServerComponent::notify(ISubject* subject, IMessage& message)
{
    if (subject && isParameterMessage(message))
    {
        UnknownPtr<IParameter> parameter{subject};
        ServerRootComponent* root = getServerRoot();
        if (parameter && root)
            root->broadcastParameter(*parameter.get(), message.getID().str());
        // Parameter messages end here even without a root; the base class does not see them.
        return;
    }
    MessageAttributes* attributes = MessageAttributes::fromMessage(&message);
    if (attributes && std::strcmp(attributes->getId(), "InvokeCommand") == 0)
    {
        runOfferedCommand(attributes->getCString("commandCategory", kEncodingASCII),
                          attributes->getCString("commandName", kEncodingASCII));
        return;
    }
    ConsoloComponent::notify(subject, message);
}

bool ServerComponent::runOfferedCommand(const CString& category, const CString& name)
{
    CommandMsg command;
    command.category = category;
    command.name = name;
    command.flags = CommandMsg::kCheckOnly;
    if (!checkCommandCategory(command) || !interpretCommand(command))
        return false;
    // The same command object goes out twice, first as a question and then, with the flag cleared,
    // to be carried out.
    command.flags = 0;
    return interpretCommand(command);
}

bool ServerComponent::paramChanged(IParameter* parameter)
{
    ServerRootComponent* root = getServerRoot();
    // The root answers itself as root, so without this comparison its own call would recurse
    // without end.
    if (root && static_cast<ServerComponent*>(root) != this)
        root->paramChanged(parameter);
    return true;
}

} // namespace Vantorin::QX
