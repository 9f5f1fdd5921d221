/*
 * Timed steps that report their progress and act on a target parameter once their time is up. The
 * wizard polls a step, takes it off its list when poll() returns true, then calls finish() and
 * deletes it.
 */
#include "Plugins/korviapanel/measurement/sonalyxwizardtask.h"

#include "platform/base/iparameter.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

SonalyxWizardTask::SonalyxWizardTask(int64 start, int64 duration, IParameter* progress, IParameter* target)
    : start(start), duration(duration), progress(progress), target(target)
{
}

SonalyxWizardTask::~SonalyxWizardTask()
{
    if (progress)
        progress->setValue(Variant(0.0), false);
}

bool SonalyxWizardTask::poll(int64 now)
{
    const int64 elapsed = now - start;
    if (progress && duration > 0)
        progress->setValue(Variant(double(elapsed) / double(duration)), false);
    // Strictly greater: a 300 ms step started at 1000 still runs at 1300 and is over at 1301.
    return elapsed > duration;
}

AnalyzeWizardTask::AnalyzeWizardTask(int64 start, int64 duration, IParameter* progress,
                                     IParameter* currentPage)
    : SonalyxWizardTask(start, duration, progress, currentPage)
{
}

void AnalyzeWizardTask::finish()
{
    if (target)
        target->increment();
}

AutoAnalyzeWizardTask::AutoAnalyzeWizardTask(int64 start, IParameter* analyze)
    : SonalyxWizardTask(start, kDurationMs, nullptr, analyze)
{
    if (target)
        target->enable(false);
}

void AutoAnalyzeWizardTask::finish()
{
    if (!target)
        return;
    // The constructor disabled the target, so it is enabled around the write and then closed to
    // the user again.
    target->enable(true);
    target->setValue(Variant(int32(1)), true);
    target->enable(false);
}

OutputCheckWizardTask::OutputCheckWizardTask(int64 start, IParameter* progress, IParameter* toggle)
    : SonalyxWizardTask(start, kDurationMs, progress, toggle)
{
}

void OutputCheckWizardTask::finish()
{
    if (!target)
        return;
    target->enable(true);
    target->setValue(Variant(int32(0)), true);
}

} // namespace Vantorin::Quillon
