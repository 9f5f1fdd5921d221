/*
 * Decides what the commands for editing and showing shortcuts do, depending on which option page
 * the program has registered. With the scheme page present, editing is not handled and showing
 * opens a help topic. Otherwise editing uses the editor page or, failing that, a modal editor, and
 * showing writes an HTML listing and opens it.
 */
#include "framework/components/options/keyboardshortcuts.h"

#include "framework/components/options/commandeditoroption.h"
#include "framework/components/options/commandschemeoption.h"
#include "framework/components/options/shortcutlisting.h"
#include "framework/components/options/useroptionmanager.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/ikeybindingmodel.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zyksystem/idesktopservices.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

namespace
{

constexpr const char* kListingFolder = "local://$content/";

bool hasSchemePage()
{
    return UserOptionManager::instance().findOption(String(CommandSchemeOption::kName)) != nullptr;
}

} // namespace

bool KeyboardShortcuts::edit(const CommandMsg& message)
{
    if (hasSchemePage())
        return false;
    // Comes after the scheme page test, so a mere query gets the same answer as a real call.
    if (message.checkOnly())
        return true;
    UserOptionManager& manager = UserOptionManager::instance();
    IUserOptionList* list = nullptr;
    if (IUserOption* page = manager.findOption(String(CommandEditorOption::kName), &list))
    {
        manager.showOptionsDialog(list, page);
        return true;
    }
    // No page is registered, so the editor runs on its own, and the mapping goes to the same user
    // file the page uses. Only a result of 0 saves.
    SharedPtr<IKeyBindingModel> model = CommandEditorOption::createEditor();
    UnknownPtr<IKeyBindingEditor> editor{model.get()};
    if (editor && editor->runModal() == 0)
        model->saveMapping(NativeUrl(CommandEditorOption::getUserMappingUrl()));
    return true;
}

bool KeyboardShortcuts::show(const CommandMsg& message)
{
    if (message.checkOnly())
        return true;
    if (hasSchemePage())
    {
        GetHelpManager().showHelpTopic(kHelpTopic);
        return true;
    }
    SharedPtr<IKeyBindingModel> model = CommandEditorOption::createEditor();
    if (!model)
        return true;
    // Readies the model before the listing reads it, as the page does when it opens.
    model->prepare();
    Url location(String(kListingFolder), Url::kFolder);
    // The page title becomes a legal file name inside the content folder, and the HTML type then
    // sets its extension.
    location.descend(LegalFileName(ShortcutListing::getPageTitle()), Url::kFile);
    location.setFileType(ShortcutListing::getHtmlFileType(), false);
    if (ShortcutListing::write(location, *model))
        ShortcutListing::open(location);
    return true;
}

} // namespace Zyk
