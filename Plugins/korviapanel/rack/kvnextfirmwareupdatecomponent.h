// KVNextFirmwareUpdateComponent ("firmwareupdate" of the rack templates): a rack mixer updates its
// own firmware from an image it looks for itself; the panel only starts the update after the
// user confirmed it and shows the mixer's progress. The mixer's five "FirmwareUpgrade"
// parameters are mirrored as usual; the panel adds "checkUpdate", "reset", "execute" and
// "upgradeState" (0 none, 1 confirm, 2 in progress, 3 finished), never sent.
//
// The state follows a fixed table of transitions (kTransitions in the source): the update is
// started ("do_upgrade" 1 sent) only from the confirmation, and "do_upgrade" returning to 0
// finishes only an update in progress, since a resynchronisation also delivers it as 0. The
// panel cannot tell a successful update from a failed one: the finished state shows the
// mixer's own "title", "msg1" and "msg2". Once a status text spoke of a "power cycle" the
// update stays in progress, as the mixer restarts before it could report the end.
//
// Built by the tree builder from the templates' class name; owned by the panel's tree. Runs
// where the parameter changes are signalled (main thread); takes no lock.
#pragma once

#include "componenttree/client/remotecomponent.h"

namespace Vantorin::Quillon
{

class KVNextFirmwareUpdateComponent : public QX::RemoteComponent
{
    ZYK_DECLARE_CLASS(KVNextFirmwareUpdateComponent, QX::RemoteComponent)

    // The mixer's "FirmwareUpgrade" list.
    static constexpr Zyk::int32 kDoUpgradeTag = 0;
    static constexpr Zyk::int32 kTitleTag = 1;
    static constexpr Zyk::int32 kMsg1Tag = 2;
    static constexpr Zyk::int32 kMsg2Tag = 3;
    static constexpr Zyk::int32 kProgressTag = 4;
    // The panel's own.
    static constexpr Zyk::int32 kCheckUpdateTag = 100;
    static constexpr Zyk::int32 kResetTag = 101;
    static constexpr Zyk::int32 kExecuteTag = 102;
    static constexpr Zyk::int32 kUpgradeStateTag = 103;

    enum State : Zyk::int32
    {
        kNone = 0,
        kConfirm = 1,
        kInProgress = 2,
        kFinished = 3
    };
    enum class Event
    {
        check,
        reset,
        execute,
        upgradeDone // "do_upgrade" returned to 0 without a power-cycle text
    };
    // The state after the event, or -1 when the event changes nothing in that state.
    static Zyk::int32 transition(Zyk::int32 state, Event event);

    KVNextFirmwareUpdateComponent();
    KVNextFirmwareUpdateComponent(const KVNextFirmwareUpdateComponent& other);
    Object* clone() const override { return new KVNextFirmwareUpdateComponent(*this); }

    Zyk::int32 getState() const;
    bool hasSeenPowerCycle() const { return powerCycleSeen; }

    // Lets "do_upgrade", "msg1" and "msg2" report their changes to notify.
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    // "checkUpdate", "reset" and "execute" move the state; every change then goes to the root.
    bool paramChanged(Zyk::IParameter* parameter) override;
    void notify(Zyk::ISubject* subject, Zyk::IMessage& message) override;
    // IController: "global", the mixer's component beside this one, whose "dspversion" the
    // update page shows; then the component's objects.
    Zyk::IUnknown* getObject(const Zyk::CString& name) override;

private:
    bool powerCycleSeen = false;

    void apply(Event event);
    Zyk::String textOf(Zyk::int32 tag) const;
};

} // namespace Vantorin::Quillon
