// CommandSchemeOption: the keyboard-shortcut page that switches between the key-mapping schemes
// the program ships. The chosen scheme's title is kept in the user settings ("Commands" /
// "scheme") and chosen again when the page is made. A scheme file the command table cannot
// read changes nothing: the user is told, and the scheme in use stays. Main thread only.
#pragma once

#include "framework/components/options/commandoption.h"

namespace Zyk
{

class CommandSchemeOption : public CommandOption
{
    ZYK_DECLARE_CLASS(CommandSchemeOption, CommandOption)

public:
    static constexpr const char* kName = "CommandSchemeOption";
    static constexpr const char* kFormName = "Zyk/CommandSchemeOption";
    static constexpr const char* kSettingsSection = "Commands";
    static constexpr const char* kSchemeAttribute = "scheme";

    CommandSchemeOption();

    int32 getCurrentScheme() const { return currentScheme; }
    // Loads the scheme at the menu index into the command table and makes it the current one;
    // false when the index names no scheme, is the current one or the file cannot be read.
    bool selectScheme(int32 index);

    // IUserOption
    bool apply() override;
    void openPage() override;

    // IParamObserver: choosing another scheme than the current one marks the page modified.
    bool paramChanged(IParameter* parameter) override;

private:
    int32 currentScheme = 0;
};

} // namespace Zyk
