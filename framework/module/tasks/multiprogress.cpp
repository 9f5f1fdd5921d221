/*
 * Maps the progress of weighted steps onto one parent value. beginStep closes the previous step's
 * share, opens the next and hands out the object to report on; StepProgress then feeds its values
 * back through reportDone, which divides by the total weight. The weights live in MultiProgress,
 * so steps must run one after the other: a report is always counted towards the step begun last.
 */
#include "framework/module/tasks/multiprogress.h"

#include "framework/core/text/localstring.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("MultiProgress")
static LocalString kStepOfSteps("Step %(1) of %(2)");
ZYK_END_LOCAL_STRINGS

MultiProgress::MultiProgress(IProgressNotify* progress) : progress(progress), stepText(kStepOfSteps.getText())
{
}

IProgressNotify* MultiProgress::beginStep(double weight)
{
    if (!progress)
        return nullptr;
    // The first step fixes the total at one unit per announced step, so setStepCount has to come
    // before it to affect the shares.
    if (totalWeight <= 0)
        totalWeight = stepCount;
    if (weight < 0)
        weight = 1;
    currentStep++;
    // currentStep counts from 0: a third step (2) after an announced count of 2 raises the count
    // to 3.
    if (stepCount < currentStep + 1)
        stepCount = currentStep + 1;
    // The previous step now counts as wholly done, whatever it last reported. With four steps of
    // weight 1, the third begins at 2 / 4 = 0.5.
    doneWeight += currentWeight;
    currentWeight = weight;
    // A step beyond the announced ones gets its share on top of the total, so that the value
    // never passes 1.
    totalWeight = std::max(totalWeight, doneWeight + currentWeight);
    if (stepCount <= 1)
        return SharedPtr<IProgressNotify>(progress).detach();

    const Variant arguments[] = {Variant(currentStep + 1), Variant(stepCount)};
    String line;
    line.appendFormat(stepText, arguments, 2);
    progress->setProgressText(line);
    reportDone(doneWeight);
    auto subProgress = SharedPtr<IProgressNotify>::adopt(progress->createSubProgress());
    if (!subProgress)
        return nullptr;
    return new StepProgress(*this, *subProgress);
}

void MultiProgress::reportDone(double weight)
{
    const double value = totalWeight > 0 ? weight / totalWeight : 0;
    progress->updateProgress(std::clamp(value, 0., 1.), 0);
}

MultiProgress::Step::Step(MultiProgress& owner, double weight)
    : progress(SharedPtr<IProgressNotify>::adopt(owner.beginStep(weight)))
{
    if (progress)
        progress->beginProgress();
}

void MultiProgress::Step::end()
{
    if (progress)
        progress->endProgress();
    // Makes a second call do nothing, such as the destructor's after an explicit end.
    progress = nullptr;
}

StepProgress::StepProgress(MultiProgress& owner, IProgressNotify& subProgress)
    : owner(owner), subProgress(&subProgress)
{
}

void StepProgress::updateProgress(double value, int32 flags)
{
    subProgress->updateProgress(value, flags);
    if (!owner.progress)
        return;
    // In the second of four steps of weight 1, a value of 0.5 puts the parent at (1 * 0.5 + 1) / 4
    // = 0.375. An indeterminate report among several steps holds the parent at the start of the
    // step's share.
    if ((flags & kIndeterminate) == 0)
        owner.reportDone(owner.currentWeight * std::clamp(value, 0., 1.) + owner.doneWeight);
    else if (owner.stepCount <= 1)
        owner.progress->updateProgress(value, flags);
    else
        owner.reportDone(owner.doneWeight);
}

ProgressStep::ProgressStep(IProgressNotify* held) : progress(held)
{
    if (progress)
        progress->beginProgress();
}

void ProgressStep::end()
{
    if (progress)
        progress->endProgress();
    progress = nullptr;
}

} // namespace Zyk
