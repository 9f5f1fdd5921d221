// CommandOption: the base of the keyboard-shortcut pages. It offers the parameter "language"
// (the locale manager's current language, followed through the atom "Zyk.Locales") and the
// menu parameter "scheme": the key-mapping schemes the program ships, each a URL with a title
// (the program's own "resource:///commands.xml" first, then every scheme that
// "resource:///commandschemes.xml" names and that exists). Main thread only.
#pragma once

#include "framework/components/options/useroption.h"
#include "framework/core/messaging/atomobserver.h"

namespace Zyk
{

class ListParam;
class UrlWithTitle;

class CommandOption : public UserOption
{
    ZYK_DECLARE_CLASS(CommandOption, UserOption)

public:
    static constexpr int32 kSchemeTag = 100;
    static constexpr int32 kLanguageTag = 101;
    static constexpr const char* kLocalesAtom = "Zyk.Locales";
    static constexpr const char* kSchemesUrl = "resource:///commandschemes.xml";
    static constexpr const char* kCommandsPath = "commands.xml";

    explicit CommandOption(const String& name = String());
    ~CommandOption() override;

    // The translated "General", the title both keyboard-shortcut pages begin with.
    static String getGeneralText();

    ListParam& getSchemeParam() const { return *scheme; }
    // The scheme at a menu index; null when the entry there is not a URL with a title.
    UrlWithTitle* getSchemeAt(int32 index) const;
    // Adds the page's own items to the "scheme" parameter's menu; nothing here.
    virtual void extendSchemeMenu(IUnknown* menu);

    // "InputLanguageChanged" takes the language again; "extendMenu" from "scheme" extends the
    // menu given as its first argument.
    void notify(ISubject* subject, IMessage& message) override;

private:
    AtomObserver localeObserver{kLocalesAtom};
    ListParam* scheme = nullptr;    // owned by the parameter list
    IParameter* language = nullptr; // owned by the parameter list

    void takeLanguage();
    void fillSchemes();
};

} // namespace Zyk
