/*
 * Turns changes of a channel's bound parameters into messages on the channel, and works out its
 * number, short name, link partner and views. initialize binds the parameters and flags them
 * before the base is initialised; notify, paramChanged and previewParam then recognise a parameter
 * by comparing it with those pointers. Number, partner and neighbour are found from the channel's
 * place among the group's children at the time of the call, so no stored index has to be kept up
 * to date.
 */
#include "componenttree/model/channelcomponent.h"

#include "componenttree/model/channelgroup.h"
#include "componenttree/model/themeview.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/messaging/message.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ChannelComponent, RemoteComponent)

namespace
{

void signalOn(ISubject& subject, const char* id, const Variant& argument)
{
    Message message(id, argument);
    subject.signal(message);
}

} // namespace

bool ChannelComponent::isOn(const IParameter* parameter)
{
    if (!parameter)
        return false;
    Variant value;
    parameter->getValue(value);
    return value.asInt() != 0;
}

bool ChannelComponent::isParameter(ISubject* subject, IParameter* parameter)
{
    if (!subject || !parameter)
        return false;
    // The subject is asked for its IParameter interface before the comparison, because one object
    // can have different addresses through ISubject and IParameter.
    UnknownPtr<IParameter> changed(subject);
    return changed.get() == parameter;
}

ChannelComponent::ChannelComponent(const String& name, const String& title)
    : RemoteComponent(name, title), shortNamePrefix(String::constant("Ch"))
{
}

// The parameter pointers are left out of the list and stay null, since those of other refer to its
// own parameters and not to the copy's.
ChannelComponent::ChannelComponent(const ChannelComponent& other)
    : RemoteComponent(other), IEditControlHost(), form(other.form), shortNamePrefix(other.shortNamePrefix),
      shortNameStyle(other.shortNameStyle)
{
}

tresult ChannelComponent::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IEditControlHost, iid, object)
    return RemoteComponent::queryInterface(iid, object);
}

bool ChannelComponent::isLinked() const
{
    return isOn(linkParam);
}

ChannelGroupComponent* ChannelComponent::getChannelGroup() const
{
    // A parent of another class counts as no group; the channel then has index -1 and number 0.
    ObjectNode* parent = getParent();
    return parent && parent->isKindOf(ChannelGroupComponent::kClass)
               ? static_cast<ChannelGroupComponent*>(parent)
               : nullptr;
}

int32 ChannelComponent::getIndexInGroup() const
{
    ChannelGroupComponent* group = getChannelGroup();
    if (!group)
        return -1;
    const int32 count = group->countChildren();
    for (int32 i = 0; i < count; ++i)
        if (group->getChild(i) == this)
            return i;
    return -1;
}

ChannelComponent* ChannelComponent::getSiblingAt(int32 index) const
{
    ChannelGroupComponent* group = getChannelGroup();
    ObjectNode* sibling = group && index >= 0 ? group->getChild(index) : nullptr;
    return sibling && sibling->isKindOf(ChannelComponent::kClass) ? static_cast<ChannelComponent*>(sibling)
                                                                  : nullptr;
}

int32 ChannelComponent::getChannelNumber() const
{
    return getIndexInGroup() + 1;
}

String ChannelComponent::getShortName() const
{
    String text(shortNamePrefix);
    const int32 number = getChannelNumber();
    if (shortNameStyle == kPrefixNumber)
        text.append(" ").appendIntValue(number);
    else if (shortNameStyle == kPrefixLetter)
    {
        // Number 1 maps to 'A', hence the minus one: the third channel gets 'A' + 3 - 1, which is
        // 'C'.
        const uchar16 letter[] = {uchar16(' '), uchar16('A' + number - 1)};
        text.append(letter, 2);
    }
    return text;
}

void ChannelComponent::select()
{
    if (selectParam)
        selectParam->setValue(Variant(int32(1)), true);
}

bool ChannelComponent::isSelected() const
{
    return isOn(selectParam);
}

ChannelComponent* ChannelComponent::getLinkPartner() const
{
    const int32 index = getIndexInGroup();
    if (index < 0)
        return nullptr;
    // Index 2 pairs with 3 and index 3 with 2, which are channel numbers 3 and 4. Position alone
    // decides, whether or not the link parameter is on.
    return getSiblingAt(index % 2 == 0 ? index + 1 : index - 1);
}

void ChannelComponent::setClassData(const Attributes& classData)
{
    String text;
    // Class data without a "form" entry leaves the form empty, replacing one given earlier through
    // setForm.
    form = classData.getString("form", text) ? MutableCString(text, kEncodingASCII) : MutableCString();
}

bool ChannelComponent::toString(String& text, int32) const
{
    text = String();
    if (userNameParam)
        userNameParam->getString(text);
    if (text.isEmpty())
        text.appendIntValue(getChannelNumber());
    return true;
}

bool ChannelComponent::getProperty(Variant& value, const CString& name)
{
    if (name == "number")
    {
        value = Variant(getChannelNumber());
        return true;
    }
    if (name == "shortName")
    {
        value = Variant::held(getShortName());
        return true;
    }
    if (name == "showUserName")
    {
        // Stays true when either parameter is missing, and turns false only when the two names
        // compare equal.
        bool show = true;
        if (userNameParam && nameParam)
        {
            String userName, defaultName;
            userNameParam->getString(userName);
            nameParam->getString(defaultName);
            show = userName.compare(defaultName, false) != 0;
        }
        value = Variant(int32(show ? 1 : 0));
        return true;
    }
    return RemoteComponent::getProperty(value, name);
}

void ChannelComponent::notify(ISubject* subject, IMessage& message)
{
    if (!isMessage(message, "changed"))
        return RemoteComponent::notify(subject, message);
    ISubject& self = *static_cast<ISubject*>(static_cast<Object*>(this));
    if (isParameter(subject, selectParam))
        signalOn(self, "selectionChanged", Variant(int32(isSelected() ? 1 : 0)));
    else if (isParameter(subject, userNameParam))
    {
        Message named("nameChanged");
        self.signal(named);
        // The deferred message has to outlive this call, so it is made on the heap, unlike the one
        // above, which is signalled at once from the stack.
        self.deferSignal(new Message("propertyChanged"));
    }
    else if (isParameter(subject, linkParam))
    {
        Message changed("propertyChanged");
        self.signal(changed);
    }
    else
        RemoteComponent::notify(subject, message);
}

tresult ChannelComponent::initialize(IUnknown* context)
{
    // The flags below are set through the pointers this call fills, so it has to run first; a
    // pointer it leaves null is skipped.
    bindParameters();
    // Their changes of range and value reach notify, even a change to the value they hold.
    for (IParameter* parameter : {selectParam, userNameParam, linkParam})
        if (parameter)
            parameter->setState(IParameter::kNotifyController, true);
    if (selectParam)
        selectParam->setState(IParameter::kSignalAlways, true);
    return RemoteComponent::initialize(context);
}

bool ChannelComponent::paramChanged(IParameter* parameter)
{
    // Set with false as the second argument, where select() passes true, and before the base call,
    // so that RemoteComponent::paramChanged finds 1 and not 0.
    if (parameter && parameter == selectParam && !isSelected())
        selectParam->setValue(Variant(int32(1)), false);
    return RemoteComponent::paramChanged(parameter);
}

bool ChannelComponent::previewParam(IParameter* parameter, ParamPreviewEvent& event)
{
    if (parameter && parameter == selectParam)
    {
        // Replaced before the base handler gets the event, so that it works with 1 even when 0 was
        // previewed. A linked channel that is already selected also signals "selectionChanged"
        // here, although its value stays the same.
        event.value = Variant(int32(1));
        if (isLinked() && isSelected())
            signalOn(*static_cast<ISubject*>(static_cast<Object*>(this)), "selectionChanged",
                     Variant(int32(1)));
    }
    return RemoteComponent::previewParam(parameter, event);
}

IView* ChannelComponent::createView(const CString& name, const Variant&, const Rect&)
{
    if (name == "Channel")
        return createThemeView(form.str(), static_cast<IController*>(this));
    // With the form "Fader" and the name "Strip" the view is made from "Fader.Strip".
    MutableCString formName(form);
    formName.append(".").append(name.str());
    return createThemeView(formName.str(), static_cast<IController*>(this));
}

bool ChannelComponent::onEditControlEvent(const EditControlEvent& event, const CString& controlName)
{
    if (event.kind != EditControlEvent::kEditDone || !userNameParam)
        return false;
    // The control must carry the user-name parameter's own name; an edit in another control
    // returns false and leaves the focus alone.
    const String edited = String::fromUTF8(controlName.str());
    const String userName = String::fromUTF8(userNameParam->getName().str());
    if (edited.compare(userName, false) != 0)
        return false;
    const int32 index = getIndexInGroup();
    if (index < 0)
        return false;
    // From index 4, shift leads to 3 and no shift to 5. On the first channel shift asks for -1,
    // which getSiblingAt answers with null, so the editing ends there.
    ChannelComponent* neighbour =
        getSiblingAt((event.modifiers & EditControlEvent::kShift) ? index - 1 : index + 1);
    // The neighbour's parameter is looked up by this one's name, so a neighbour without a
    // parameter of that name gets no focus.
    IParameter* target = neighbour ? neighbour->findParameter(userNameParam->getName()) : nullptr;
    if (!target)
        return false;
    UnknownPtr<ISubject> subject(target);
    if (subject)
    {
        Message focus("requestFocus");
        subject->signal(focus);
    }
    return true;
}

} // namespace Vantorin::QX
