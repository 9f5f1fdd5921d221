/*
 * Connects what the options dialog asks of a page with the values the page holds. Opening the page
 * reloads its elements; a change of a parameter that the page observes is passed on as the page's
 * own "changed", and needsApply and apply then consult the page's flag and its elements. Form and
 * icon come from the current theme, and both are null without one.
 */
#include "framework/components/options/useroption.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/messaging/message.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(UserOption, Component)

UserOption::UserOption(const String& name, const String& title) : Component(name, title)
{
    elements.reserve(10);
}

UserOption::~UserOption() = default;

void UserOption::addElement(UserOptionElement* element)
{
    // The loops in needsApply, apply and openPage use the elements unchecked, so a null must not
    // get in.
    if (element)
        elements.push_back(SharedPtr<UserOptionElement>::adopt(element));
}

void UserOption::signalPageChanged()
{
    Message message("changed");
    signal(message);
}

tresult UserOption::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IUserOption, iid, object)
    return Component::queryInterface(iid, object);
}

void UserOption::notify(ISubject* subject, IMessage& message)
{
    // Only a subject that offers IParameter makes the page signal; the base class receives the
    // message either way.
    if (message.getID() == "changed" && subject)
        if (UnknownPtr<IParameter> parameter{subject})
            signalPageChanged();
    Component::notify(subject, message);
}

IView* UserOption::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    if (name != kOptionsViewName)
        return Component::createView(name, data, bounds);
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    if (!theme || formName.isEmpty())
        return nullptr;
    return theme->createView(formName.str(), static_cast<IObject*>(this));
}

IUnknown* UserOption::getIcon()
{
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    if (!theme)
        return nullptr;
    // A page named General asks for the image "OptionIcon:General", so renaming a page also
    // changes which icon is looked up.
    MutableCString imageName(kIconPrefix);
    imageName.append(getName(), kEncodingUTF8);
    return theme->getImage(imageName.str());
}

bool UserOption::needsApply()
{
    if (modified)
        return true;
    for (const SharedPtr<UserOptionElement>& element : elements)
        if (element->isModified())
            return true;
    return false;
}

bool UserOption::apply()
{
    for (const SharedPtr<UserOptionElement>& element : elements)
        if (element->isModified())
            element->apply();
    // Cleared last, so a setModified(true) made while the elements apply does not survive.
    modified = false;
    return true;
}

void UserOption::openPage()
{
    for (const SharedPtr<UserOptionElement>& element : elements)
        element->reload();
    modified = false;
}

} // namespace Zyk
