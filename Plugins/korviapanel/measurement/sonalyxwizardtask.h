// SonalyxWizardTask: a timed step of the room-analysis wizard. The client component polls its
// tasks on every idle tick: the step's progress parameter follows elapsed/duration, and once the
// time is up the task finishes (acts on its target) and goes. Owned by the client component's
// task list; main thread only. Times are the main loop's ticks (ms), which tests move by hand.
#pragma once

#include "platform/base/types.h"

namespace Zyk
{
struct IParameter;
}

namespace Vantorin::Quillon
{

class SonalyxWizardTask
{
public:
    SonalyxWizardTask(Zyk::int64 start, Zyk::int64 duration, Zyk::IParameter* progress,
                      Zyk::IParameter* target);
    // The progress falls back to 0.0 (without notification): no step runs.
    virtual ~SonalyxWizardTask();
    SonalyxWizardTask(const SonalyxWizardTask&) = delete;
    SonalyxWizardTask& operator=(const SonalyxWizardTask&) = delete;

    // The step's time is up: act on the target.
    virtual void finish() = 0;

    // Moves the progress to the time now; true when the step is over (elapsed > duration).
    bool poll(Zyk::int64 now);

    Zyk::IParameter* getTarget() const { return target; }

protected:
    Zyk::int64 start;
    Zyk::int64 duration;
    Zyk::IParameter* progress;
    Zyk::IParameter* target;
};

// A measurement step: when it ends, the wizard turns one page up ("currentPage").
class AnalyzeWizardTask : public SonalyxWizardTask
{
public:
    static constexpr Zyk::int64 kSystemDelayMs = 3000;
    static constexpr Zyk::int64 kAdvancedAnalysisMs = 5000;

    AnalyzeWizardTask(Zyk::int64 start, Zyk::int64 duration, Zyk::IParameter* progress,
                      Zyk::IParameter* currentPage);
    void finish() override;
};

// Switches "analyze" on after a short pause, which makes the server analyse again; "analyze"
// is disabled meanwhile so that the user cannot start a second one.
class AutoAnalyzeWizardTask : public SonalyxWizardTask
{
public:
    static constexpr Zyk::int64 kDurationMs = 300;

    AutoAnalyzeWizardTask(Zyk::int64 start, Zyk::IParameter* analyze);
    void finish() override;
};

// The noise on one output for a while: when it ends, the output-check toggle that started it
// is switched off (which mutes and unroutes the generator again).
class OutputCheckWizardTask : public SonalyxWizardTask
{
public:
    static constexpr Zyk::int64 kDurationMs = 3000;

    OutputCheckWizardTask(Zyk::int64 start, Zyk::IParameter* progress, Zyk::IParameter* toggle);
    void finish() override;
};

} // namespace Vantorin::Quillon
