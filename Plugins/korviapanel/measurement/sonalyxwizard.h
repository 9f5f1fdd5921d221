// SonalyxWizard: the room-analysis wizard on the panel's side, over the parameters its
// measurement client mirrors from the server. It reacts to the user's changes of them: turns
// the pages of the three jobs (room analysis, system delay, output check), times the steps,
// stores and clears the client's traces, and, since only the panel knows the mixer's
// parameters, prepares the client's linked mixer and routes the generator to the output
// measured. What it changed on the mixer goes back as it was when the wizard ends.
//
// Owned by its measurement client, which hands it the changes of its parameters, the idle tick
// and the server's "StartRoomAnalysis"; main thread only.
#pragma once

#include "platform/base/types.h"
#include "platform/zyktext/variant.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zyk
{
struct IParameter;
}

namespace Vantorin::QX
{
class ControlPanel;
}

namespace Vantorin::Quillon
{

class PanelWorkspace;
class SonalyxClientComponent;
class SonalyxWizardTask;

class SonalyxWizard
{
public:
    // The panel's window class of the wizard (the panel's theme), and the channel inspector
    // that shows the output a room analysis measures.
    static constexpr const char* kWindowClass = "RoomAnalysis";
    static constexpr const char* kInspectorName = "ChannelInspectorSonalyx";
    // The wizard's tabs.
    enum Tab : Zyk::int32
    {
        kRoomAnalysisTab = 0,
        kSystemDelayTab = 1,
        kOutputCheckTab = 2,
    };
    // Where route() sends the generator.
    enum OutputKind : Zyk::int32
    {
        kMainOutput = 0,
        kSubgroupOutput = 1,
        kAuxOutput = 2,
    };

    explicit SonalyxWizard(SonalyxClientComponent& client);
    // The running steps go unfinished; the mixer parameters the wizard changed go back as they
    // were before it started.
    ~SonalyxWizard();
    SonalyxWizard(const SonalyxWizard&) = delete;
    SonalyxWizard& operator=(const SonalyxWizard&) = delete;

    // The client's panel is about to change: what the wizard remembered of its mixer is
    // forgotten and its wizard window closes.
    void leavePanel();
    // The panel's "sonalyxwizardactive" set by its user (the button that opens the room
    // analysis; the mixer's echo of it is no press): on while the wizard is inactive activates
    // it and opens its window; off while it is active ends it. A value that agrees with
    // "active" is the wizard's own report and changes nothing.
    void onWizardButton(Zyk::int32 value);
    // The wizard's page was hidden: the wizard stops here ("active" 0, sent to the server) and
    // on the linked panel ("sonalyxwizardactive" 0).
    void pageHidden();
    // The reaction to a change of one of the client's parameters.
    void paramChanged(Zyk::IParameter* parameter);
    // "applyDelay" stays disabled while a delay time failed (-1), whatever the server says.
    void updateApplyDelay();
    // The output that "outputList" names, focused in the panel's inspector ("StartRoomAnalysis").
    void selectAnalysedChannel();

    // Routes the generator (on the linked mixer's line/ch1, which carries it) to an output: main
    // (index 0 left, 1 right, -1 both), a subgroup or an aux (index from 0). Every value goes to
    // the mixer; what the mixer lacks is skipped; nothing without a linked panel.
    void route(Zyk::int32 kind, Zyk::int32 index);
    // line/ch1 back at the defaults of its storable parameters, and off the main bus.
    void resetRouting();
    // The running timed steps.
    Zyk::int32 countTasks() const { return Zyk::int32(tasks.size()); }
    // Finishes every step whose time is up (the client's idle tick calls it).
    void pollTasks();

private:
    SonalyxClientComponent& client;
    std::vector<std::unique_ptr<SonalyxWizardTask>> tasks;
    // The mixer parameters (paths below the panel) the preparation and routing change, with
    // their values at activation; empty while the wizard has not prepared the mixer.
    std::vector<std::pair<std::string, Zyk::Variant>> snapshot;

    Zyk::IParameter* parameterByTag(Zyk::int32 tag) const;
    // The client's linked panel, whose mixer the wizard drives; null while none is linked.
    QX::ControlPanel* panel() const;
    // The linked mixer panel's windows; null without one.
    PanelWorkspace* workspace() const;
    // The linked panel's "sonalyxwizardactive" (its ROOM ANALYSIS button); null without one.
    Zyk::IParameter* wizardButton() const;
    Zyk::int32 valueOf(Zyk::int32 tag) const;
    void setValueOf(Zyk::int32 tag, double value);
    // The page steps and their side effects.
    void onActiveChanged(Zyk::int32 value);
    void enterPage(Zyk::int32 page);
    void stepPageDown();
    void startAnalysis(Zyk::int32 value);
    void checkOutput(Zyk::int32 tag, bool on);
    void applyDelay();
    // Both delay times measured (neither is -1).
    bool isDelayMeasured() const;
    void resetDelay();
    // The output that a list entry names: "Sub n", "Aux n", else main.
    std::pair<Zyk::int32, Zyk::int32> readOutputChoice() const;
    void prepareMixer();
    void takeSnapshot();
    void restoreSnapshot();
    void addTask(std::unique_ptr<SonalyxWizardTask> task);
    // Deletes every running step, finished first when asked.
    void endTasks(bool finish);
};

} // namespace Vantorin::Quillon
