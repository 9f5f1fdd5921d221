// UserOption: one page of the options dialog, a component with a form, a title, an icon and a
// modified state; UserOptionElement: a value a page may hold that it reloads, asks and applies
// with the page. Pages are made by whoever adds them to a list (UserOptionList), as children in
// the order they should appear; the list owns them. Main thread only.
#pragma once

#include "framework/components/component.h"
#include "platform/zykgui/dialogs/ioptionsdialog.h"

namespace Zyk
{

// A value of a page: take the stored value again, whether it differs from it, store it.
class UserOptionElement : public Object
{
public:
    virtual void reload() {}
    virtual bool isModified() { return false; }
    virtual void apply() {}
};

class UserOption : public Component, public IUserOption
{
    ZYK_DECLARE_CLASS(UserOption, Component)

public:
    static constexpr const char* kOptionsViewName = "Options";
    static constexpr const char* kIconPrefix = "OptionIcon:";

    explicit UserOption(const String& name = String(), const String& title = String());
    UserOption(const UserOption&) = delete;
    UserOption& operator=(const UserOption&) = delete;
    ~UserOption() override;

    const CString& getFormName() const { return formName; }
    void setFormName(const CString& name) { formName = MutableCString(name.str()); }
    bool isModified() const { return modified; }
    void setModified(bool state) { modified = state; }
    // Takes over the caller's reference.
    void addElement(UserOptionElement* element);
    // Tells the dialog (an observer) that needsApply may answer differently now.
    void signalPageChanged();

    // Object
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Component)
    Object* clone() const override { return nullptr; } // a page is one of a kind
    // "changed" from one of its parameters makes the page signal "changed" itself.
    void notify(ISubject* subject, IMessage& message) override;

    // IViewFactory: "Options" is the page's form of the module's theme, bound to the page.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

    // IUserOption
    using Component::getName;
    using Component::getTitle;
    String getName() override { return Component::getName(); }
    String getTitle() override { return Component::getTitle(); }
    IUnknown* getIcon() override;
    bool needsApply() override;
    bool apply() override;
    void openPage() override;
    void closePage() override {}

private:
    MutableCString formName;
    bool modified = false;
    std::vector<SharedPtr<UserOptionElement>> elements;
};

} // namespace Zyk
