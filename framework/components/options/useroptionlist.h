// UserOptionList: a named group of option pages that remembers the page selected last. Its
// pages are its UserOption children in child order, then the pages given from outside
// (extraOptions, not owned: whoever adds one keeps it alive as long as the list). Main thread.
#pragma once

#include "framework/components/component.h"
#include "platform/zykgui/dialogs/ioptionsdialog.h"

#include <vector>

namespace Zyk
{

class UserOptionList : public Component, public IUserOptionList
{
    ZYK_DECLARE_CLASS(UserOptionList, Component)

public:
    static constexpr const char* kDefaultName = "UserOptions";
    static constexpr const char* kLastSelectedAttribute = "lastSelected";

    // An empty name becomes "UserOptions".
    explicit UserOptionList(const String& name = String(), const String& title = String());
    UserOptionList(const UserOptionList&) = delete;
    UserOptionList& operator=(const UserOptionList&) = delete;

    void addExtraOption(IUserOption* option);
    void removeExtraOption(IUserOption* option);

    // Object
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Component)
    Object* clone() const override { return nullptr; }
    // "lastSelected" as text (empty when absent); both answer true.
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    // IUserOptionList
    using Component::getName;
    using Component::getTitle;
    String getName() override { return Component::getName(); }
    String getTitle() override { return getDisplayTitle(); }
    int32 countOptions() override;
    IUserOption* getOption(int32 index) override;
    String getLastSelected() override { return lastSelected; }
    void setLastSelected(const String& name) override { lastSelected = name; }

private:
    String lastSelected;
    std::vector<IUserOption*> extraOptions; // not counted
};

} // namespace Zyk
