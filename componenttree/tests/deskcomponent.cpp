/*
 * Runs a fixed table of category and name pairs as commands and notes each real run in ran. When
 * asked to extend a menu it offers two of those pairs, and whatever it does not recognise goes on
 * to ServerComponent.
 */
#include "componenttree/tests/deskcomponent.h"

#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zyktext/variant.h"

#include <cstring>

namespace Vantorin::QX::Test
{

using namespace Zyk;

ZYK_DEFINE_CLASS(DeskComponent, ServerComponent)

namespace
{

const char* const kOffered[][2] = {{"Desk", "Reset"}, {"Scene", "Recall"}, {"Scene", "Store"}};

} // namespace

bool DeskComponent::checkCommandCategory(const CommandMsg& command)
{
    return command.category == "Desk" || command.category == "Scene" ||
           ServerComponent::checkCommandCategory(command);
}

bool DeskComponent::interpretCommand(const CommandMsg& command)
{
    for (const auto& offered : kOffered)
        if (command.category == offered[0] && command.name == offered[1])
        {
            // A check-only call still returns true for an offered pair, so support can be asked
            // about without leaving an entry in ran.
            if (!command.checkOnly())
                ran.push_back(std::string(offered[0]) + "/" + offered[1]);
            return true;
        }
    return ServerComponent::interpretCommand(command);
}

void DeskComponent::notify(ISubject* subject, IMessage& message)
{
    if (std::strcmp(message.getID().str(), "extendMenu") != 0)
        return ServerComponent::notify(subject, message);
    UnknownPtr<IContextMenu> menu{message.getArg(0).getObject()};
    if (!menu)
        return;
    menu->setContextId("Param:desk/scene");
    // Desk/Reset stays out of this menu although interpretCommand would run it.
    menu->addCommandItem(u"Recall", "Scene", "Recall", nullptr);
    menu->addSeparator();
    menu->addCommandItem(u"Store", "Scene", "Store", nullptr);
}

} // namespace Vantorin::QX::Test
