/*
 * Switches the command table between whole schemes, with selectScheme as the one place that loads
 * a file. Choosing in the menu only marks the page modified; apply carries the choice out, and the
 * constructor repeats the saved one. The current index changes only after a successful load, so
 * the menu can be put back to it whenever a choice fails or is abandoned.
 */
#include "framework/components/options/commandschemeoption.h"

#include "framework/components/application/alert.h"
#include "framework/components/listparam.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/urlwithtitle.h"
#include "framework/core/settings/settings.h"
#include "framework/core/text/localstring.h"
#include "platform/zykgui/commands/icommandtable.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(CommandSchemeOption, CommandOption)

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("UserOption")
const LocalString kSchemeNotLoaded("The keyboard mapping scheme \"%(1)\" could not be loaded.");
ZYK_END_LOCAL_STRINGS

Attributes& schemeSettings()
{
    return XmlSettings::getUserSettings().getSectionAttributes(String(CommandSchemeOption::kSettingsSection));
}

} // namespace

CommandSchemeOption::CommandSchemeOption() : CommandOption(String(kName))
{
    setTitle(getGeneralText());
    setFormName(CString(kFormName));
    String saved;
    schemeSettings().getString(CString(kSchemeAttribute), saved);
    if (saved.isEmpty())
        return;
    // The saved title is looked up rather than an index, so the match survives a change in the
    // order of the menu. The first equal title wins, and when none matches index 0 stays current.
    for (int32 i = 0; i < getSchemeParam().countEntries(); ++i)
        if (UrlWithTitle* scheme = getSchemeAt(i); scheme && scheme->getTitle() == saved)
        {
            selectScheme(i);
            break;
        }
}

bool CommandSchemeOption::selectScheme(int32 index)
{
    UrlWithTitle* scheme = getSchemeAt(index);
    // Reloading the current scheme is refused, so false does not always mean failure; apply has to
    // tell the two cases apart.
    if (index == currentScheme || !scheme)
        return false;
    auto stream =
        SharedPtr<IStream>::adopt(GetFileSystem().openStream(NativeUrl(*scheme), IFileSystem::kOpenModeRead));
    if (!stream || GetCommandTable().loadCommands(stream.get(), ICommandTable::kReplaceKeys) != kResultOk)
    {
        String text;
        text.appendFormat(kSchemeNotLoaded.getText(), Variant(scheme->getTitle()));
        Alert::error(text);
        return false;
    }
    // Setting, menu and index are updated only past the load, so a failed one leaves all three at
    // the scheme in use.
    schemeSettings().setAttribute(CString(kSchemeAttribute), Variant::held(scheme->getTitle()), 0);
    getSchemeParam().setValue(Variant(index), false);
    currentScheme = index;
    setModified(false);
    return true;
}

bool CommandSchemeOption::apply()
{
    Variant chosen;
    getSchemeParam().getValue(chosen);
    // With scheme 1 current and 2 chosen, a failed load returns false and 2 differs from 1, so the
    // menu goes back to 1. With 1 chosen the call also returns false, but nothing needs resetting.
    if (!selectScheme(chosen.asInt()) && chosen.asInt() != currentScheme)
        getSchemeParam().setValue(Variant(currentScheme), false);
    return CommandOption::apply();
}

void CommandSchemeOption::openPage()
{
    CommandOption::openPage();
    // Drops a choice that was made earlier but never applied.
    getSchemeParam().setValue(Variant(currentScheme), false);
}

bool CommandSchemeOption::paramChanged(IParameter* parameter)
{
    if (!parameter || parameter->getTag() != kSchemeTag)
        return CommandOption::paramChanged(parameter);
    Variant chosen;
    parameter->getValue(chosen);
    // Going back to the current scheme clears the modified mark again.
    setModified(chosen.asInt() != currentScheme);
    signalPageChanged();
    return true;
}

} // namespace Zyk
