#include "framework/module/tasks/multiprogress.h"

#include "framework/core/text/localstring.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_BEGIN_LOCAL_STRINGS("Progress")
static LocalString kStepOfSteps("Step %(1) of %(2)");
ZYK_END_LOCAL_STRINGS

MultiProgress::MultiProgress(IProgressNotify* progress) : progress(progress), stepText(kStepOfSteps.getText())
{
}

MultiProgress::Step::Step(MultiProgress& owner, double weight)
{
    if (!owner.progress)
        return;
    if (weight < 0)
        weight = 1;
    if (owner.totalWeight <= 0)
        owner.totalWeight = owner.stepCount;
    owner.stepIndex++;
    if (owner.stepCount < owner.stepIndex + 1)
        owner.stepCount = owner.stepIndex + 1;
    owner.accumulatedWeight += owner.currentWeight;
    owner.currentWeight = weight;
    if (owner.stepCount < 2)
        progress = owner.progress;
    else
    {
        const Variant arguments[] = {Variant(owner.stepIndex + 1), Variant(owner.stepCount)};
        String line;
        line.appendFormat(owner.stepText, arguments, 2);
        owner.progress->setProgressText(line);
        owner.progress->updateProgress(owner.accumulatedWeight / owner.totalWeight, 0);
        progress = SharedPtr<IProgressNotify>::adopt(owner.progress->createSubProgress());
    }
    if (progress)
        progress->beginProgress();
}

void MultiProgress::Step::end()
{
    if (progress)
        progress->endProgress();
    progress = nullptr;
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
