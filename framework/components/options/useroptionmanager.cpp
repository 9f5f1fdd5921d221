/*
 * Keeps one shared manager whose lists feed both the search for a page and the options dialog. The
 * constructor makes the main list, enters it first and then loads its selection, so the settings
 * are read on first use. The lists are held by plain pointer except the main one, so any other
 * list must be removed before it is destroyed. Selections of those other lists are not stored
 * here.
 */
#include "framework/components/options/useroptionmanager.h"

#include "framework/core/archives/storage.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/settings/settings.h"
#include "framework/core/text/localstring.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>

namespace Zyk
{

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("UserOption")
const LocalString kOptionsTitle("Options");
ZYK_END_LOCAL_STRINGS

UserOptionManager* theManager = nullptr;

void saveBeforeShutDown()
{
    // Asks the pointer rather than instance(), so that shutting down does not create a manager
    // just to save it.
    if (theManager)
        theManager->saveSettings();
}

[[maybe_unused]] const KernelTerminator saveTerminator(saveBeforeShutDown,
                                                      UserOptionManager::kSaveTerminatorPriority);

} // namespace

UserOptionManager::UserOptionManager()
    : options(SharedPtr<UserOptionList>::adopt(new UserOptionList(String(UserOptionList::kDefaultName),
                                                                 kOptionsTitle.getText())))
{
    lists.reserve(10);
    lists.push_back(options.get());
    loadSettings();
}

UserOptionManager::~UserOptionManager()
{
    // Makes peekInstance answer null afterwards instead of pointing at a destroyed object.
    if (theManager == this)
        theManager = nullptr;
}

UserOptionManager& UserOptionManager::instance()
{
    if (!theManager)
    {
        theManager = new UserOptionManager;
        Kernel::instance().addObject(theManager);
    }
    return *theManager;
}

UserOptionManager* UserOptionManager::peekInstance()
{
    return theManager;
}

void UserOptionManager::addList(UserOptionList* list)
{
    if (list && std::find(lists.begin(), lists.end(), list) == lists.end())
        lists.push_back(list);
}

void UserOptionManager::removeList(UserOptionList* list)
{
    // The main list stays in for good: it is the dialog's default and the first one searched.
    if (list != options.get())
        lists.erase(std::remove(lists.begin(), lists.end(), list), lists.end());
}

void UserOptionManager::loadSettings()
{
    Attributes& section = XmlSettings::getUserSettings().getSectionAttributes(String(kSettingsSection));
    options->load(Storage(section));
}

void UserOptionManager::saveSettings()
{
    Attributes& section = XmlSettings::getUserSettings().getSectionAttributes(String(kSettingsSection));
    options->save(Storage(section));
}

IUserOption* UserOptionManager::findOption(const String& name, IUserOptionList** foundList)
{
    // List order decides between pages of the same name. An index without a page is skipped, and
    // foundList is written only on a match, so a caller that reads it after a miss must have set
    // it before.
    for (UserOptionList* list : lists)
        for (int32 i = 0; i < list->countOptions(); ++i)
            if (IUserOption* page = list->getOption(i); page && page->getName() == name)
            {
                if (foundList)
                    *foundList = list;
                return page;
            }
    return nullptr;
}

void UserOptionManager::showOptionsDialog(IUserOptionList* list, IUserOption* page)
{
    IOptionsDialog* created = nullptr;
    if (GetPlugInManager().createInstance(kOptionsDialogClassID, IOptionsDialog::iid,
                                          reinterpret_cast<void**>(&created)) != kResultOk ||
        !created)
        return;
    // Takes over the reference that came with the new instance, so the early returns below release
    // the dialog too.
    auto dialog = SharedPtr<IOptionsDialog>::adopt(created);
    if (!list)
        list = options.get();

    std::vector<IUserOptionList*> shown;
    bool allEmpty = true;
    for (UserOptionList* each : lists)
    {
        shown.push_back(each);
        allEmpty = allEmpty && each->countOptions() == 0;
    }
    // Given lists A and B and an outside list C, shown becomes A, B, C and the dialog starts at
    // index 2. C joins for this run only, since lists is not changed. The position is taken again
    // after push_back, which may move the elements and invalidate the old iterator.
    auto at = std::find(shown.begin(), shown.end(), list);
    if (at == shown.end())
    {
        shown.push_back(list);
        at = shown.end() - 1;
    }
    // A list given from outside with pages of its own is shown even when ours are empty.
    if (allEmpty && list->countOptions() == 0)
        return;
    // The dialog's run takes no page, so the wanted one travels as the list's last selected name
    // and replaces the remembered selection. This comes after the empty check, so a call that
    // shows nothing leaves the selection alone.
    if (page)
        list->setLastSelected(page->getName());
    dialog->run(shown.data(), int32(shown.size()), int32(at - shown.begin()));
    Settings::signalAutoSave();
}

} // namespace Zyk
