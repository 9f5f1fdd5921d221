// BrowserExtender: the extension point through which plug-ins add entries to the context menus
// of browser nodes. The browser owns one as a child ("BrowserExtender") and asks it for every
// node menu it builds; the extender passes node, menu and selection to every registered
// extension in registration order. Main thread only.
#pragma once

#include "framework/browser/browsernode.h"
#include "framework/components/component.h"

#include <vector>

namespace Zyk
{

class Container;
struct IUnknownList;

// An object that adds entries to node menus.
// {388B0BD0-81C4-4389-95C8-8B1436B08254}
struct IBrowserExtension : IUnknown
{
    // selection: the selected objects, or null when nothing is selected.
    virtual int32 extendBrowserNodeMenu(IBrowserNode* node, IContextMenu* menu, IUnknownList* selection) = 0;

    ZYK_DECLARE_IID(0x388B0BD0, 0x81C4, 0x4389, 0x95, 0xC8, 0x8B, 0x14, 0x36, 0xB0, 0x82, 0x54)
};

class BrowserExtender : public Component
{
    ZYK_DECLARE_CLASS(BrowserExtender, Component)

    BrowserExtender();
    ~BrowserExtender() override;

    // Appends an extension and shares it. One that is not an object of this module must have
    // been made by the plug-in manager, which gets it back at termination.
    void addExtension(IBrowserExtension* extension);
    int32 countExtensions() const { return int32(extensions.size()); }

    // Asks every extension, in order, with the node, the menu and the selection (null when none
    // is given); false, and nothing asked, without extensions.
    bool extendMenu(BrowserNode* node, IContextMenu& menu, Container* selection);
    // Gives up every extension: objects of this module are released, the others handed back to
    // the plug-in manager.
    void releaseExtensions();

    tresult terminate() override;
    Object* clone() const override { return nullptr; }

private:
    std::vector<IBrowserExtension*> extensions; // one reference each
};

} // namespace Zyk
