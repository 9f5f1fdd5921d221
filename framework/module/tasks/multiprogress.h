// MultiProgress: one progress object shared by a run of several steps, each with a weight. The
// progress line reads "Step n of m" (or a template of the caller's) and the value moves through
// each step's share of the whole as the step's own progress advances: every step reports on a
// StepProgress, which passes its reports to a sub-progress one level below and moves the
// parent's value by the step's weight. With a single step the step reports on the progress
// object itself.
//
// More steps may begin than were announced: the step count then grows, and so does the total
// weight, so that the parent's value never leaves 0..1.
//
// ProgressStep holds a progress object while it is begun and ends it once.
//
// Stack objects of the main thread; each holds its progress object with a reference. A step's
// progress must not outlive its MultiProgress.
#pragma once

#include "platform/base/refcounted.h"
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

    // Advances to the next step (a negative weight counts as 1) and answers where it reports
    // (a new reference): the parent itself for a single step, else a StepProgress; null
    // without a parent or when the parent gives no sub-progress.
    IProgressNotify* beginStep(double weight);

private:
    friend class StepProgress;

    SharedPtr<IProgressNotify> progress;
    String stepText;
    int32 stepCount = 1;
    int32 currentStep = -1;
    double totalWeight = 0;
    double currentWeight = 0;
    double doneWeight = 0;

    // The parent's value for this much of the total weight, within 0..1.
    void reportDone(double weight);
};

// The progress of one step: what it is told goes on to its sub-progress, and its value moves
// the parent through the step's share.
class StepProgress : public RefCounted<IProgressNotify>
{
public:
    StepProgress(MultiProgress& owner, IProgressNotify& subProgress);

    // The window's title belongs to the parent.
    void setTitle(const String&) override {}
    void setProgressText(const String& text) override { subProgress->setProgressText(text); }
    void updateProgress(double value, int32 flags) override;
    bool isCanceled() override { return subProgress->isCanceled(); }
    void beginProgress() override { subProgress->beginProgress(); }
    void endProgress() override { subProgress->endProgress(); }
    // A step is not divided further.
    IProgressNotify* createSubProgress() override { return nullptr; }

private:
    MultiProgress& owner;
    SharedPtr<IProgressNotify> subProgress;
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
