/*
 * Keeps a list of counted extension pointers and walks it for each menu to be extended. Extensions
 * enter through addExtension and leave together in releaseExtensions, which runs at termination
 * and again in the destructor, where it finds an empty list if nothing was added since.
 */
#include "framework/browser/browserextender.h"

#include "framework/core/containers/container.h"
#include "framework/core/containers/unknownlist.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(BrowserExtender, Component)

BrowserExtender::BrowserExtender() : Component(String("BrowserExtender")) {}

BrowserExtender::~BrowserExtender()
{
    releaseExtensions();
}

void BrowserExtender::addExtension(IBrowserExtension* extension)
{
    if (!extension)
        return;
    extension->retain();
    extensions.push_back(extension);
}

bool BrowserExtender::extendMenu(BrowserNode* node, IContextMenu& menu, Container* selection)
{
    if (extensions.empty())
        return false;
    SharedPtr<UnknownList> list;
    if (selection)
    {
        // The selection is repacked as a list of interfaces for the extensions. A null selection
        // stays null, while an empty one becomes an empty list.
        list = makeShared<UnknownList>();
        for (int32 i = 0; i < selection->count(); ++i)
            if (Object* object = selection->at(i))
                list->add(static_cast<IObject*>(object), true);
    }
    IBrowserNode* browserNode = node ? static_cast<IBrowserNode*>(node) : nullptr;
    // An extension may add another while it is asked: the list is walked by index.
    for (size_t i = 0; i < extensions.size(); ++i)
        extensions[i]->extendBrowserNodeMenu(browserNode, &menu, list.get());
    return true;
}

void BrowserExtender::releaseExtensions()
{
    std::vector<IBrowserExtension*> taken;
    // The member is emptied before the first release, so a call back into this object meanwhile
    // does not find extensions that are already going.
    taken.swap(extensions);
    for (IBrowserExtension* extension : taken)
    {
        if (unknown_cast<Object>(extension))
            extension->release();
        else
            GetPlugInManager().releaseInstance(extension);
    }
}

tresult BrowserExtender::terminate()
{
    releaseExtensions();
    return Component::terminate();
}

} // namespace Zyk
