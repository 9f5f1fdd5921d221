// The R32's demo mixer: the rack's template served as a demo, with the console demo's names,
// permission record and exclusive selection (the rack has no subgroups, so no "sub" names).
// Like a rack mixer it performs a firmware update when a panel sets "do_upgrade": it reports
// its steps through "title", "msg1", "msg2" and "progress" every 500 ms of the main loop's
// clock and clears "do_upgrade" at the end, either finished or with the title "Update failed"
// (there is no image to install; setFirmwareUpdateFails chooses which). It lists a few made-up
// wireless networks (published as a scan result at the first tick after a panel subscribed,
// since a tree's synchronisation carries no list entries) and joins the one a panel asks for ("requestNetworkChange" addressed to
// it): the name becomes "activenetwork", the password goes into its own private
// "network/password", which it never publishes.
// Created by the class factory (category "DemoServer") or by class name; main thread.
#pragma once

#include "Plugins/korviapanel/demo/kvdemomodels.h"

namespace Vantorin::Quillon
{

class VelkDemoServerComponent : public KVDemoServerComponent
{
    ZYK_DECLARE_CLASS(VelkDemoServerComponent, KVDemoServerComponent)
    static const DemoModel kModel;
    static constexpr Zyk::int32 kUpdateStepMs = 500;
    static constexpr Zyk::int32 kUpdateSteps = 4;
    static constexpr const char* kUpdateFailedTitle = "Update failed";
    static constexpr const char* kUpdateTitle = "Firmware Update";

    VelkDemoServerComponent();
    VelkDemoServerComponent(const VelkDemoServerComponent& other) = default;
    Object* clone() const override { return new VelkDemoServerComponent(*this); }

    // The next simulated update ends with the failure title instead of finishing.
    void setFirmwareUpdateFails(bool fails) { updateFails = fails; }
    bool isUpdating() const { return updateStep > 0; }

    // "do_upgrade" turned on starts the simulated update.
    bool paramChanged(Zyk::IParameter* parameter) override;
    // The update's next step when it is due.
    void onIdle() override;

protected:
    // "requestNetworkChange" for "network" from a subscribed panel; the rest as every server.
    void onMessage(const QX::Packet& packet) override;

private:
    bool updateFails = false;
    Zyk::int32 updateStep = 0; // 0: not updating
    Zyk::uint64 nextStepAt = 0;
    Zyk::int32 clientsScannedFor = 0;

    QX::ConsoloComponent* updateComponent();
    void listNetworks();
    void publishNetworks();
    void setUpdateText(Zyk::int32 tag, const char* text);
    void takeUpdateStep();
};

} // namespace Vantorin::Quillon
