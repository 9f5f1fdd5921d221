// ChannelInspector: keeps one channel in focus out of the channels of one or more channel
// groups; the panel's channel detail views reach it through the child path "focusChannel". It
// offers the focus as the list parameter "focusChannel", one toggle "focus.<short name>" per
// channel for focus buttons, and the commands "Channel"/"Previous" and "Channel"/"Next".
// Focus may follow the channels' selection (and select the channel it moves to), and linked
// inspectors follow each other's focus on the channels they share.
//
// A plain component (not mirrored). The focus list holds a reference on each channel; linked
// inspectors are not counted: an inspector that goes signals "destroyed", and the inspectors
// linked to it let go of it. Main thread only.
#pragma once

#include "framework/components/component.h"

#include <vector>

namespace Vantorin::QX
{

class ChannelComponent;
class ChannelGroupComponent;

class ChannelInspector : public Zyk::Component
{
    ZYK_DECLARE_CLASS(ChannelInspector, Zyk::Component)

    explicit ChannelInspector(const Zyk::String& name = Zyk::String());
    // The flag, the parameters and the channels of the focus list; no links and no focus.
    ChannelInspector(const ChannelInspector& other);
    ~ChannelInspector() override;

    Object* clone() const override { return new ChannelInspector(*this); }

    void setFocusFollowsSelection(bool state) { focusFollowsSelection = state; }
    bool isFocusFollowsSelection() const { return focusFollowsSelection; }

    // Every channel of the group in child order joins the focus list, with a toggle of its own.
    void addChannels(ChannelGroupComponent& group);
    // False for null, for this inspector and for one already linked.
    bool addLinkedInspector(ChannelInspector* inspector);
    bool removeLinkedInspector(ChannelInspector* inspector);
    void removeAllLinkedInspectors();

    Zyk::int32 getChannelCount() const;
    ChannelComponent* getChannelAt(Zyk::int32 index) const;
    bool containsChannel(const ChannelComponent* channel) const;
    // The first channel whose short name equals name, ignoring case.
    ChannelComponent* findChannelByShortName(const Zyk::String& name) const;
    ChannelComponent* getFocusChannel() const { return focusedChannel; }
    void setFocusChannel(ChannelComponent* channel);

    // "focusChannel" names the focused channel, "ch<n>" the channel at index n of the focus list.
    Zyk::ObjectNode* findChild(const Zyk::String& childName) const override;
    // "hasChannel", "numChannels", then the component's.
    bool getProperty(Zyk::Variant& value, const Zyk::CString& name) override;
    // "focusChannel" with a short name focuses that channel.
    bool setProperty(const Zyk::CString& name, const Zyk::Variant& value) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;

    // IParamObserver
    bool paramChanged(Zyk::IParameter* parameter) override;
    // ICommandHandler: "Channel" / "Previous" and "Next".
    bool checkCommandCategory(const Zyk::CommandMsg& message) override;
    bool interpretCommand(const Zyk::CommandMsg& message) override;

private:
    bool focusFollowsSelection = true;
    std::vector<ChannelInspector*> linkedInspectors;
    ChannelComponent* focusedChannel = nullptr;
    Zyk::IParameter* focusList = nullptr; // the component's own
    std::vector<Zyk::IParameter*> focusToggles;

    Zyk::int32 indexOf(const ChannelComponent* channel) const;
    // The entry's channel is selected (when focus follows selection) and focused.
    void focusEntry(Zyk::int32 index);
    void setToggle(Zyk::int32 index, bool on);
    void observeChannels(bool on);
    Zyk::ISubject& asSubject() { return *static_cast<Zyk::ISubject*>(static_cast<Object*>(this)); }
};

} // namespace Vantorin::QX
