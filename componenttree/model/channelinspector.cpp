/*
 * Keeps a list of channels with one in focus, and shows that focus in the list parameter, in a
 * toggle for each channel and in linked inspectors. A toggle switched on and the Previous and Next
 * commands set focusList, whose change runs through paramChanged and focusEntry to
 * setFocusChannel, where pointer, list and toggles are brought into line. Messages from channels
 * and linked inspectors reach setFocusChannel through notify. Entry i of the list belongs to
 * focusToggles[i], so both have to grow together and in the same order.
 */
#include "componenttree/model/channelinspector.h"

#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelgroup.h"
#include "framework/components/listparam.h"
#include "framework/core/messaging/message.h"
#include "framework/module/commandregistration.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ChannelInspector, Component)

namespace
{

constexpr char kCommandCategory[] = "Channel";
constexpr char kPreviousCommand[] = "Previous";
constexpr char kNextCommand[] = "Next";
// Registered with the module's commands at start-up.
const CommandRegistration kPreviousChannelCommand(kCommandCategory, kPreviousCommand);
const CommandRegistration kNextChannelCommand(kCommandCategory, kNextCommand);

constexpr int32 kFocusListTag = int32(FourCC("fcsl"));
constexpr int32 kFocusToggleTag = int32(FourCC("focr"));
constexpr int32 kPreviousTag = int32(FourCC("prvc"));
constexpr int32 kNextTag = int32(FourCC("nxtc"));

int32 intValueOf(const IParameter& parameter)
{
    Variant value;
    parameter.getValue(value);
    return value.asInt();
}

ListParam* listOf(IParameter* parameter)
{
    return unknown_cast<ListParam>(parameter);
}

} // namespace

ChannelInspector::ChannelInspector(const String& name) : Component(name)
{
    focusList = getParams().addList("focusChannel", kFocusListTag);
    getParams().addCommand(kCommandCategory, kPreviousCommand, "previousChannel", kPreviousTag);
    getParams().addCommand(kCommandCategory, kNextCommand, "nextChannel", kNextTag);
}

ChannelInspector::ChannelInspector(const ChannelInspector& other)
    : Component(other), focusFollowsSelection(other.focusFollowsSelection)
{
    // The copy has parameters of its own, so the pointers are looked up again and not taken from
    // other. The toggles are found by their shared tag, since their names vary with the channels.
    // The focused channel and the linked inspectors are not taken over.
    focusList = findParameter("focusChannel");
    const int32 count = countParameters();
    for (int32 i = 0; i < count; ++i)
        if (IParameter* parameter = getParameterAt(i); parameter->getTag() == kFocusToggleTag)
            focusToggles.push_back(parameter);
    // The channels in the list so far report to other; this inspector has to register with them
    // itself.
    observeChannels(true);
}

ChannelInspector::~ChannelInspector()
{
    // Observing ends while the list and the links still exist. "destroyed" goes out last, and an
    // inspector linked to this one answers it by dropping its pointer.
    observeChannels(false);
    removeAllLinkedInspectors();
    Message destroyed("destroyed");
    asSubject().signal(destroyed);
}

void ChannelInspector::observeChannels(bool on)
{
    const int32 count = getChannelCount();
    for (int32 i = 0; i < count; ++i)
    {
        ChannelComponent* channel = getChannelAt(i);
        if (!channel)
            continue;
        if (on)
            channel->addObserver(static_cast<IObserver*>(this));
        else
            channel->removeObserver(static_cast<IObserver*>(this));
    }
}

void ChannelInspector::addChannels(ChannelGroupComponent& group)
{
    ListParam* list = listOf(focusList);
    if (!list)
        return;
    const int32 count = group.countChildren();
    for (int32 i = 0; i < count; ++i)
    {
        // Children that are not channels are skipped, so a channel's list index can differ from
        // its index in the group.
        ObjectNode* child = group.getChild(i);
        if (!child || !child->isKindOf(ChannelComponent::kClass))
            continue;
        auto* channel = static_cast<ChannelComponent*>(child);
        channel->addObserver(static_cast<IObserver*>(this));
        list->appendValue(Variant::heldObject(static_cast<IObjectNode*>(channel)), -1);
        // A channel with the short name "Ch 3" gets the toggle "focus.Ch 3". The toggles share one
        // tag, by which paramChanged recognises them.
        MutableCString toggleName("focus.");
        toggleName.append(channel->getShortName(), kEncodingUTF8);
        focusToggles.push_back(getParams().addParam(toggleName, kFocusToggleTag));
    }
}

bool ChannelInspector::addLinkedInspector(ChannelInspector* inspector)
{
    if (!inspector || inspector == this)
        return false;
    for (ChannelInspector* linked : linkedInspectors)
        if (linked == inspector)
            return false;
    // One call links both ways: setFocusChannel passes the focus on to the entries of
    // linkedInspectors, and observing them brings their own changes back through notify. The other
    // inspector's list of links is untouched.
    linkedInspectors.push_back(inspector);
    inspector->addObserver(static_cast<IObserver*>(this));
    return true;
}

bool ChannelInspector::removeLinkedInspector(ChannelInspector* inspector)
{
    for (auto it = linkedInspectors.begin(); it != linkedInspectors.end(); ++it)
        if (*it == inspector)
        {
            // erase invalidates the iterator, so the function has to return before the loop would
            // advance it.
            linkedInspectors.erase(it);
            inspector->removeObserver(static_cast<IObserver*>(this));
            return true;
        }
    return false;
}

void ChannelInspector::removeAllLinkedInspectors()
{
    while (!linkedInspectors.empty())
        removeLinkedInspector(linkedInspectors.back());
}

int32 ChannelInspector::getChannelCount() const
{
    // Counted from the entries: an empty list still has a range of one value.
    ListParam* list = listOf(focusList);
    return list ? list->countEntries() : 0;
}

ChannelComponent* ChannelInspector::getChannelAt(int32 index) const
{
    ListParam* list = listOf(focusList);
    if (!list)
        return nullptr;
    Variant entry;
    list->getValueAt(entry, index);
    return unknown_cast<ChannelComponent>(entry.getObject());
}

int32 ChannelInspector::indexOf(const ChannelComponent* channel) const
{
    if (!channel)
        return -1;
    const int32 count = getChannelCount();
    for (int32 i = 0; i < count; ++i)
        if (getChannelAt(i) == channel)
            return i;
    return -1;
}

bool ChannelInspector::containsChannel(const ChannelComponent* channel) const
{
    return indexOf(channel) >= 0;
}

ChannelComponent* ChannelInspector::findChannelByShortName(const String& name) const
{
    const int32 count = getChannelCount();
    for (int32 i = 0; i < count; ++i)
        if (ChannelComponent* channel = getChannelAt(i);
            channel && channel->getShortName().compare(name, false) == 0)
            return channel;
    return nullptr;
}

void ChannelInspector::setToggle(int32 index, bool on)
{
    // Ignores the -1 that indexOf gives for a channel outside the list.
    if (index >= 0 && index < int32(focusToggles.size()))
        focusToggles[size_t(index)]->setValue(Variant(int32(on ? 1 : 0)), false);
}

void ChannelInspector::setFocusChannel(ChannelComponent* channel)
{
    if (channel == focusedChannel)
        return;
    if (focusedChannel)
        setToggle(indexOf(focusedChannel), false);
    // Set before the linked inspectors are told: their "propertyChanged" can come back through
    // notify, and the comparison at the top ends that round only because the channel is already in
    // focus.
    focusedChannel = channel;
    if (channel)
    {
        if (const int32 index = indexOf(channel); index >= 0 && focusList)
            focusList->setValue(Variant(index), false);
        if (focusList)
            setToggle(intValueOf(*focusList), true);
        // A copy: a linked inspector may let go of its links while it follows.
        const std::vector<ChannelInspector*> linked = linkedInspectors;
        for (ChannelInspector* inspector : linked)
            if (inspector->containsChannel(channel))
                inspector->setFocusChannel(channel);
    }
    Message changed("propertyChanged");
    asSubject().signal(changed);
}

ObjectNode* ChannelInspector::findChild(const String& childName) const
{
    if (childName.compare(String("focusChannel"), false) == 0)
        return focusedChannel;
    // The number counts from 0, unlike getChannelNumber: "ch0" is the first entry. With four
    // channels "ch3" is the last, and "ch4", like a bare "ch", goes to the Component lookup.
    if (childName.length() > 2 && childName.subString(0, 2).compare(String("ch"), false) == 0)
    {
        int64 index = -1;
        if (childName.subString(2).getIntValue(index) && index >= 0 && index < getChannelCount())
            return getChannelAt(int32(index));
    }
    return Component::findChild(childName);
}

bool ChannelInspector::getProperty(Variant& value, const CString& name)
{
    if (name == "hasChannel")
    {
        value = Variant(int32(focusedChannel ? 1 : 0));
        return true;
    }
    if (name == "numChannels")
    {
        value = Variant(getChannelCount());
        return true;
    }
    return Component::getProperty(value, name);
}

bool ChannelInspector::setProperty(const CString& name, const Variant& value)
{
    if (name != "focusChannel")
        return Component::setProperty(name, value);
    String shortName;
    value.toString(shortName);
    if (ChannelComponent* channel = findChannelByShortName(shortName))
        setFocusChannel(channel);
    // Also true when no channel has that short name; the focus then stays where it was.
    return true;
}

void ChannelInspector::notify(ISubject* subject, IMessage& message)
{
    if (isMessage(message, "nameChanged"))
    {
        // Views of the list show the channels' names: they read them again.
        if (UnknownPtr<ISubject> list{focusList})
        {
            Message changed("changed");
            list->signal(changed);
        }
        return;
    }
    if (isMessage(message, "selectionChanged"))
    {
        auto* channel = unknown_cast<ChannelComponent>(subject);
        // Argument 0 is 1 for a channel that became selected and 0 for one that lost its
        // selection, so a deselection does not move the focus.
        if (focusFollowsSelection && message.getArg(0).asInt() != 0 && containsChannel(channel))
            setFocusChannel(channel);
        return;
    }
    // A linked inspector without a focused channel is not followed, because containsChannel is
    // false for null; this inspector then keeps its own focus.
    for (ChannelInspector* linked : linkedInspectors)
    {
        if (subject != &linked->asSubject())
            continue;
        if (isMessage(message, "destroyed"))
            removeLinkedInspector(linked);
        else if (isMessage(message, "propertyChanged") && containsChannel(linked->focusedChannel))
            setFocusChannel(linked->focusedChannel);
        // The return is needed after a match: the calls above can change linkedInspectors, which
        // would invalidate the iterators of this loop.
        return;
    }
    Component::notify(subject, message);
}

void ChannelInspector::focusEntry(int32 index)
{
    ChannelComponent* channel = getChannelAt(index);
    if (!channel)
        return;
    // Selecting can already bring the focus here by way of "selectionChanged"; the call below then
    // finds the channel in focus and returns at once.
    if (focusFollowsSelection && !channel->isSelected())
        channel->select();
    setFocusChannel(channel);
}

bool ChannelInspector::paramChanged(IParameter* parameter)
{
    if (!parameter)
        return false;
    if (parameter == focusList)
    {
        focusEntry(intValueOf(*parameter));
        return true;
    }
    if (parameter->getTag() != kFocusToggleTag)
        return false;
    if (intValueOf(*parameter) == 0)
    {
        // A focus button shows where the focus is; it cannot be switched off by hand.
        parameter->setValue(Variant(int32(1)), false);
        return true;
    }
    // Toggle 2 sets the list to 2 with notification, and the focus moves when the list's own
    // change arrives in paramChanged. The previous toggle is switched off there, by
    // setFocusChannel.
    for (size_t i = 0; i < focusToggles.size(); ++i)
        if (focusToggles[i] == parameter && focusList)
            focusList->setValue(Variant(int32(i)), true);
    return true;
}

bool ChannelInspector::checkCommandCategory(const CommandMsg& message)
{
    return message.category == kCommandCategory;
}

bool ChannelInspector::interpretCommand(const CommandMsg& message)
{
    const bool previous = message.name == kPreviousCommand;
    if (message.category != kCommandCategory || (!previous && message.name != kNextCommand))
        return false;
    // A check only asks whether the command is handled here, so it has to return before the list
    // is touched.
    if (message.checkOnly() || !focusList)
        return true;
    const int32 index = indexOf(focusedChannel);
    // From index 4, Previous asks for 3 and Next for 5. With nothing in focus indexOf gives -1, so
    // Next asks for 0. The ends are not tested here: from index 0, Previous hands -1 to the list
    // parameter.
    focusList->setValue(Variant(previous ? index - 1 : index + 1), true);
    // With nothing in focus the list may already stand on the entry that "Next" asks for, and
    // an unchanged value tells nobody.
    if (!focusedChannel)
        focusEntry(intValueOf(*focusList));
    return true;
}

} // namespace Vantorin::QX
