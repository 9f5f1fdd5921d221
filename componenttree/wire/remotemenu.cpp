/*
 * Builds, runs and transfers parameter menus between the two ends of a connection. On one side
 * buildMenu has a fresh menu filled for a parameter; writeItems then stores its items in a
 * message, and invokeItem runs one of them by category and name. On the other side readItems
 * rebuilds a menu from such a message, and MenuCommandHandler turns a command back into an
 * "InvokeMenu" message.
 */
#include "componenttree/wire/remotemenu.h"

#include "componenttree/client/clientroot.h"
#include "componenttree/wire/messageattributes.h"
#include "framework/core/messaging/message.h"
#include "framework/module/gui/menuattributes.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <cstring>

namespace Vantorin::QX
{

using namespace Zyk;

SharedPtr<IMenu> RemoteMenus::newMenu()
{
    void* made = nullptr;
    if (GetPlugInManager().createInstance(kMenuClassID, IMenu::iid, &made) != kResultOk)
        return nullptr;
    // adopt takes over the reference createInstance handed out, so it is not counted twice.
    return SharedPtr<IMenu>::adopt(static_cast<IMenu*>(made));
}

SharedPtr<IMenu> RemoteMenus::buildMenu(IParameter& parameter)
{
    IParameter* original = parameter.getOriginal();
    SharedPtr<IMenu> menu = newMenu();
    if (!original || !menu)
        return nullptr;
    IParamObserver* controller = original->getController();
    menu->setCommandHandler(UnknownPtr<ICommandHandler>(controller).get());
    // The extension rules out the message, so the menu is filled by one route only. When neither
    // interface answers, the menu is still returned, just as it was created.
    if (UnknownPtr<IMenuExtension> extension{original})
        extension->extendMenu(menu.get(), nullptr);
    else if (UnknownPtr<IObserver> observer{controller})
    {
        Variant argument;
        argument.setObject(menu.get());
        Message message("extendMenu", argument);
        observer->notify(UnknownPtr<ISubject>(original).get(), message);
    }
    return menu;
}

bool RemoteMenus::invokeItem(IMenu& menu, const char* category, const char* name)
{
    // Only command items at this level are compared, and both strings must match exactly, case
    // included. The first match decides: its result is returned even when false, and later
    // duplicates are not tried.
    for (int32 i = 0; i < menu.countItems(); ++i)
        if (menu.getItemKind(i) == IMenu::kCommandItem &&
            std::strcmp(menu.getItemCategory(i), category) == 0 &&
            std::strcmp(menu.getItemName(i), name) == 0)
            return menu.invokeItem(i, false);
    return false;
}

void RemoteMenus::writeItems(Attributes& message, IMenu& menu)
{
    MenuAttributes::saveMenu(message, menu);
}

SharedPtr<IMenu> RemoteMenus::readItems(const Attributes& message, ICommandHandler* handler)
{
    SharedPtr<IMenu> menu = newMenu();
    if (!menu)
        return nullptr;
    menu->setCommandHandler(handler);
    // loadMenu fills the same object through its IContextMenu interface. If that is missing or
    // loading fails, the new menu is dropped with its pointer.
    UnknownPtr<IContextMenu> context{menu.get()};
    if (!context || !MenuAttributes::loadMenu(*context.get(), message))
        return nullptr;
    return menu;
}

MenuCommandHandler::MenuCommandHandler(ClientRootComponent& root, const CString& paramPath)
    : root(&root), paramPath(paramPath)
{
}

MenuCommandHandler::~MenuCommandHandler() = default;

bool MenuCommandHandler::interpretCommand(const CommandMsg& command)
{
    if (command.checkOnly())
        return true;
    MessageAttributes message("InvokeMenu");
    message.setCString("paramName", paramPath.str(), kEncodingASCII);
    message.setCString("commandCategory", command.category.str(), kEncodingASCII);
    message.setCString("commandName", command.name.str(), kEncodingASCII);
    // The outcome of sending is not looked at: the true below means the command was taken, not
    // that the item ran.
    root->sendMessage(message);
    return true;
}

} // namespace Vantorin::QX
