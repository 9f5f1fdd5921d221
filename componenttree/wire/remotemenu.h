// Remote parameter menus: the menu a server builds for one of its parameters and sends in its
// "UpdateMenu" reply, and the command handler of the menu a client rebuilds from that reply.
//
// The server makes a framework menu object and lets the parameter's controller fill it: a
// parameter that extends menus (IMenuExtension) is asked to, any other parameter's controller is
// told "extendMenu" (the menu as argument, the parameter as subject). Items added without a
// handler of their own run on the controller's command handler. The items travel in the
// framework's menu layout (menuattributes.h); a client may invoke only an item of the menu the
// server builds.
//
// Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{
class Attributes;
struct IMenu;
struct IParameter;
} // namespace Zyk

namespace Vantorin::QX
{

class ClientRootComponent;

struct RemoteMenus
{
    // A new framework menu object; empty when the GUI library offers none.
    static Zyk::SharedPtr<Zyk::IMenu> newMenu();
    // The server's menu for the parameter (an alias's original is asked); empty without one.
    static Zyk::SharedPtr<Zyk::IMenu> buildMenu(Zyk::IParameter& parameter);
    // Runs the item with this command (false when the menu has none).
    static bool invokeItem(Zyk::IMenu& menu, const char* category, const char* name);
    static void writeItems(Zyk::Attributes& message, Zyk::IMenu& menu);
    // A client's menu from a server's reply; empty when the reply holds no items.
    static Zyk::SharedPtr<Zyk::IMenu> readItems(const Zyk::Attributes& message,
                                                Zyk::ICommandHandler* handler);
};

// Runs the items of a remote menu by sending "InvokeMenu" for the parameter it was made for.
class MenuCommandHandler final : public Zyk::RefCounted<Zyk::ICommandHandler>
{
public:
    MenuCommandHandler(ClientRootComponent& root, const Zyk::CString& paramPath);
    ~MenuCommandHandler() override;

    bool checkCommandCategory(const Zyk::CommandMsg&) override { return true; }
    // A check-only command is answered true and sends nothing.
    bool interpretCommand(const Zyk::CommandMsg& message) override;

private:
    Zyk::SharedPtr<ClientRootComponent> root;
    Zyk::MutableCString paramPath;
};

} // namespace Vantorin::QX
