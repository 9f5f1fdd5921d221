// UserOptionManager: the process's lists of option pages and the way to the options dialog.
// It holds "options", the list that pages are added to (named "UserOptions", titled
// "Options"), and every other list the dialog shows, runs the dialog (a GUI class made by UID)
// and keeps the last selected page of "options" in the user settings section "UserOptions".
// Made on first use and handed to the kernel, which releases it at shut-down; a terminator of
// priority 1000 saves the selection first. Main thread only.
#pragma once

#include "framework/components/options/useroptionlist.h"

#include <vector>

namespace Zyk
{

class UserOptionManager : public Object
{
public:
    static constexpr const char* kSettingsSection = "UserOptions";
    static constexpr int32 kSaveTerminatorPriority = 1000;

    // The process's manager, made on first use; not counted for the caller.
    static UserOptionManager& instance();
    // Null before the first instance and after the kernel released it.
    static UserOptionManager* peekInstance();

    UserOptionManager(const UserOptionManager&) = delete;
    UserOptionManager& operator=(const UserOptionManager&) = delete;
    ~UserOptionManager() override;

    UserOptionList& getOptions() { return *options; }
    // Another list for the dialog, shown after those added before; not counted.
    void addList(UserOptionList* list);
    void removeList(UserOptionList* list);

    // The first page of that name (case-sensitive) in the lists in order; its list through
    // list when given. Null when none.
    IUserOption* findOption(const String& name, IUserOptionList** list = nullptr);
    // Shows the options dialog on the list ("options" when null) and page (its last selected
    // when null); nothing when no list has a page or no dialog class is offered. The user
    // settings are saved afterwards.
    void showOptionsDialog(IUserOptionList* list = nullptr, IUserOption* page = nullptr);

    // Reads and writes the selection of "options" in the user settings.
    void loadSettings();
    void saveSettings();

private:
    UserOptionManager();

    SharedPtr<UserOptionList> options;
    std::vector<UserOptionList*> lists; // not counted; options first
};

} // namespace Zyk
