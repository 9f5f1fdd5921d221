/*
 * Supplies what the shortcut pages share: a language parameter that follows the locale manager and
 * a menu of schemes, filled once during construction. Each menu value is an object carrying a URL
 * and a title, so derived pages turn an index or a selection back into a file to load. Messages
 * from the locale atom and from the menu arrive in notify, and whatever it does not recognise goes
 * to the base class.
 */
#include "framework/components/options/commandoption.h"

#include "framework/components/listparam.h"
#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/xmlarchive.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/urlwithtitle.h"
#include "framework/core/text/localstring.h"
#include "framework/core/text/stringdictionary.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/istring.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(CommandOption, UserOption)

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("UserOption")
const LocalString kGeneral("General");
ZYK_END_LOCAL_STRINGS

} // namespace

String CommandOption::getGeneralText()
{
    return kGeneral.getText();
}

CommandOption::CommandOption(const String& name) : UserOption(name)
{
    localeObserver.setObserver(static_cast<IObserver*>(this));
    localeObserver.enable(true);
    // Both parameters must exist before the two calls below, which return without doing anything
    // when theirs is null.
    language = getParams().addString(CString("language"), kLanguageTag);
    scheme = unknown_cast<ListParam>(getParams().addMenu(CString("scheme"), kSchemeTag));
    takeLanguage();
    fillSchemes();
}

CommandOption::~CommandOption()
{
    // The observer points back at this object, so it is switched off before destruction goes on.
    localeObserver.enable(false);
}

void CommandOption::takeLanguage()
{
    if (language)
        language->setValue(Variant::held(String::fromUTF8(GetLocaleManager().getLanguage())), false);
}

void CommandOption::fillSchemes()
{
    if (!scheme)
        return;
    auto addScheme = [this](const Url& url, const String& title)
    {
        // The local reference ends with the lambda, so the menu's value has to keep the entry
        // alive.
        auto entry = SharedPtr<UrlWithTitle>::adopt(new UrlWithTitle(url, title));
        scheme->appendValue(Variant::heldObject(static_cast<IObject*>(entry.get())), title, -1);
    };
    addScheme(ResourceUrl(String(kCommandsPath)), RuntimeEnvironment::instance().getDisplayTitle());

    auto schemes = SharedPtr<StringDictionary>::adopt(new StringDictionary);
    // Without a readable list the menu holds just the program's own scheme.
    if (!loadFromXmlFile(*schemes, Url(String(kSchemesUrl)), 0))
        return;
    for (int32 i = 0; i < schemes->countEntries(); ++i)
    {
        const IString* path = schemes->getKeyAt(i);
        const IString* title = schemes->getValueAt(i);
        if (!path || !title)
            continue;
        ResourceUrl url{String(path->getText())};
        // Skipped entries leave no gap: if the second of three listed files is missing, the first
        // and third get indices 1 and 2. An index can therefore mean another scheme once the set
        // of files changes.
        if (GetFileSystem().fileExists(NativeUrl(url)))
            addScheme(url, String(title->getText()));
    }
}

UrlWithTitle* CommandOption::getSchemeAt(int32 index) const
{
    if (!scheme)
        return nullptr;
    Variant value;
    scheme->getValueAt(value, index);
    return unknown_cast<UrlWithTitle>(value.getObject());
}

void CommandOption::extendSchemeMenu(IUnknown*) {}

void CommandOption::notify(ISubject* subject, IMessage& message)
{
    if (message.getID() == "InputLanguageChanged")
    {
        takeLanguage();
        return;
    }
    // The menu parameter is compared as an ISubject, the type in which the sender arrives.
    if (message.getID() == "extendMenu" && scheme && subject == static_cast<ISubject*>(scheme))
    {
        extendSchemeMenu(message.getArg(0).getObject());
        return;
    }
    UserOption::notify(subject, message);
}

} // namespace Zyk
