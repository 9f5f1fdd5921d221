// MultiProgress: one progress object shared by a run of several steps, each with a weight. The
// progress line reads "Step n of m" (or a template of the caller's) and moves by the weights of
// the steps done; each step reports its own part on a sub-progress one level below. With a
// single step the step reports on the progress object itself.
//
// ProgressStep holds a progress object while it is begun and ends it once.
//
// Stack objects of the main thread; each holds its progress object with a reference.
#pragma once

#include "platform/base/sharedptr.h"
#include "platform/zyksystem/iprogressnotify.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class MultiProgress
{
public:
    // A step of the run: constructing it advances to the next step and begins its progress;
    // ending or destroying it ends that progress.
    class Step
    {
    public:
        // A negative weight counts as 1.
        explicit Step(MultiProgress& owner, double weight = 1.);
        ~Step() { end(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

        // Where the step reports; null when the run has no progress object.
        IProgressNotify* getProgress() const { return progress.get(); }
        void end();

    private:
        SharedPtr<IProgressNotify> progress;
    };

    explicit MultiProgress(IProgressNotify* progress);

    // n of 0 or less counts as 1.
    void setStepCount(int32 n) { stepCount = n > 0 ? n : 1; }
    int32 getStepCount() const { return stepCount; }
    // The template of the progress line: %(1) the step number, %(2) the step count.
    void setStepText(const String& text) { stepText = text; }

private:
    SharedPtr<IProgressNotify> progress;
    String stepText;
    int32 stepCount = 1;
    int32 stepIndex = -1;
    double totalWeight = 0;
    double accumulatedWeight = 0;
    double currentWeight = 0;
};

class ProgressStep
{
public:
    ProgressStep() = default;
    // Begins progress and holds it.
    explicit ProgressStep(IProgressNotify* progress);
    ~ProgressStep() { end(); }
    ProgressStep(const ProgressStep&) = delete;
    ProgressStep& operator=(const ProgressStep&) = delete;

    // Ends the held progress and lets it go; nothing when none is held.
    void end();

private:
    SharedPtr<IProgressNotify> progress;
};

} // namespace Zyk
