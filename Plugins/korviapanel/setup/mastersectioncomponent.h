// MasterSectionComponent ("mastersection"): the mixer's master section mirrored, with one
// panel-side addition, the talkback assign mode ("talkbackAssignMode"): pressing the talk
// button while talkback is off turns it on (the skins then show which buses talkback goes to),
// pressing it while talkback is on turns it off, and talkback going off from anywhere ends it.
//
// Built by the model's builder from the templates' class name; owned by the panel's tree.
// Main thread only.
#pragma once

#include "componenttree/client/remotecomponent.h"

namespace Vantorin::Quillon
{

class MasterSectionComponent : public QX::RemoteComponent
{
    ZYK_DECLARE_CLASS(MasterSectionComponent, QX::RemoteComponent)

    static constexpr Zyk::int32 kAssignModeTag = 300;
    static constexpr Zyk::int32 kTalkPressedTag = 34; // "talkpressed" of the list "Mastersection"

    MasterSectionComponent() = default;
    MasterSectionComponent(const MasterSectionComponent& other);

    Object* clone() const override { return new MasterSectionComponent(*this); }

    // Adds "talkbackAssignMode" and watches "talkpressed", then starts the children.
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    void paramEdit(Zyk::IParameter* parameter, bool begin) override;

private:
    Zyk::IParameter* assignMode = nullptr;  // own
    Zyk::IParameter* talkPressed = nullptr; // the mixer's
};

} // namespace Vantorin::Quillon
