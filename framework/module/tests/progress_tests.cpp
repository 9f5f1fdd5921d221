// Multi-step progress as a table of runs, and the error collection scope's reports.
#include "framework/module/tasks/errorcontext.h"
#include "framework/module/tasks/multiprogress.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/ierrorhandler.h"
#include "platform/zyktext/cstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// A parent progress that records its texts and values, and hands out sub-progresses that
// record nothing.
class Recorder : public RefCounted<IProgressNotify>
{
public:
    std::vector<std::string> texts;
    std::vector<double> values;
    bool givesSubProgress = true;

    void setTitle(const String&) override {}
    void setProgressText(const String& text) override { texts.push_back(MutableCString(text).str()); }
    void updateProgress(double value, int32) override { values.push_back(value); }
    bool isCanceled() override { return false; }
    void beginProgress() override {}
    void endProgress() override {}
    // The sub-progress is a fresh object returned with the reference it was created with, which
    // the caller has to take over. It refuses sub-progresses of its own, so nesting ends after one
    // level.
    IProgressNotify* createSubProgress() override
    {
        if (!givesSubProgress)
            return nullptr;
        auto* sub = new Recorder;
        sub->givesSubProgress = false;
        return sub;
    }
};

// One step of a run: its weight and the values its own progress reports.
struct StepRun
{
    double weight;
    std::vector<double> reports;
};

} // namespace

TEST(MultiProgress, TheParentMovesThroughEachStepsShareAndNeverLeavesZeroToOne)
{
    struct Case
    {
        const char* label;
        int32 announced;
        std::vector<StepRun> steps;
        std::vector<std::string> texts;
        std::vector<double> values;
    };
    // The parent gets one value when a step begins and one for each report; the end of a step adds
    // none. A value is the weight done plus the current weight times the report, over the total.
    // In the weighted row the second step starts at 1/4 and its report of 0.5 gives (1 + 3 * 0.5)
    // / 4 = 0.625, so the parent may move back when the total grows. A report of 4 counts as 1,
    // which gives 1/2.
    const Case cases[] = {
        {"three equal steps", 3, {{1, {0.5}}, {1, {}}}, {"Step 1 of 3", "Step 2 of 3"}, {0, 1. / 6, 1. / 3}},
        {"weighted steps",
         2,
         {{1, {1}}, {3, {0.5}}},
         {"Step 1 of 2", "Step 2 of 2"},
         // Weights 1 and 3 over a total of 2: the second step raises the total to 4.
         {0, 0.5, 0.25, 0.625}},
        {"more steps than announced",
         3,
         {{1, {1}}, {1, {1}}, {1, {1}}, {1, {0.5, 1}}},
         {"Step 1 of 3", "Step 2 of 3", "Step 3 of 3", "Step 4 of 4"},
         {0, 1. / 3, 1. / 3, 2. / 3, 2. / 3, 1, 0.75, 0.875, 1}},
        {"a negative weight counts as one",
         2,
         {{-5, {1}}, {1, {}}},
         {"Step 1 of 2", "Step 2 of 2"},
         {0, 0.5, 0.5}},
        {"a report beyond the step's end", 2, {{1, {4}}}, {"Step 1 of 2"}, {0, 0.5}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.label);
        auto parent = makeShared<Recorder>();
        MultiProgress run(parent.get());
        run.setStepCount(row.announced);
        for (const StepRun& step : row.steps)
        {
            // The scope ends with each pass of the loop, so a step is finished before the next one
            // begins and its weight counts as done.
            MultiProgress::Step scope(run, step.weight);
            ASSERT_NE(scope.getProgress(), nullptr);
            for (double value : step.reports)
                scope.getProgress()->updateProgress(value, 0);
        }
        EXPECT_EQ(parent->texts, row.texts);
        // The sizes must match before the loop, which indexes both lists by the expected length.
        ASSERT_EQ(parent->values.size(), row.values.size());
        for (std::size_t i = 0; i < row.values.size(); ++i)
        {
            // Shares such as 1/3 have no exact binary form, so a small tolerance replaces
            // equality.
            EXPECT_NEAR(parent->values[i], row.values[i], 1e-9) << "value " << i;
            EXPECT_GE(parent->values[i], 0.);
            EXPECT_LE(parent->values[i], 1.);
        }
    }
}

TEST(MultiProgress, ASingleStepOrNoParent)
{
    auto parent = makeShared<Recorder>();
    // No step count is set, so the run has a single step. It writes no text and no starting value:
    // the parent's list holds just the 0.5 reported below.
    MultiProgress single(parent.get());
    auto step = SharedPtr<IProgressNotify>::adopt(single.beginStep(1));
    EXPECT_EQ(step.get(), parent.get()) << "a single step reports to the parent itself";
    EXPECT_TRUE(parent->texts.empty());
    step->updateProgress(0.5, IProgressNotify::kIndeterminate);
    EXPECT_EQ(parent->values, (std::vector<double>{0.5}));

    MultiProgress none(nullptr);
    none.setStepCount(3);
    // Without a parent there is no progress to hand out, so callers of beginStep have to expect
    // null.
    EXPECT_EQ(none.beginStep(1), nullptr);

    // Unknown extent: the parent stays at what the finished steps did.
    auto twoSteps = makeShared<Recorder>();
    MultiProgress run(twoSteps.get());
    run.setStepCount(2);
    {
        // The block closes the first step at once, without any report, and its half still counts
        // as done.
        MultiProgress::Step first(run);
    }
    MultiProgress::Step second(run);
    second.getProgress()->updateProgress(-1, IProgressNotify::kIndeterminate);
    // The values are the start of step one, the start of step two at 1/2, and the report of -1,
    // which leaves the parent at 1/2 instead of moving it.
    EXPECT_EQ(twoSteps->values, (std::vector<double>{0, 0.5, 0.5}));

    auto refusing = makeShared<Recorder>();
    // With two steps the parent itself is not passed on, so a parent that gives no sub-progress
    // leaves beginStep with nothing to return.
    refusing->givesSubProgress = false;
    MultiProgress withoutSub(refusing.get());
    withoutSub.setStepCount(2);
    EXPECT_EQ(withoutSub.beginStep(1), nullptr);
}

TEST(ErrorContext, AReportCarriesSeverityTwoAndItsCodeEvenWithoutText)
{
    // The scope has to exist before the static report calls, which find it without being handed
    // it.
    ErrorContext scope;
    ErrorContext::report(String(), kResultFailed);
    ErrorContext::report(String("Disk full"), 28);
    // The report with the empty text takes a place of its own, so the codes below are found at
    // index 0 and 1 in the order they were reported.
    ASSERT_EQ(scope.countErrors(), 2);
    int32 severity = 0;
    int32 code = 0;
    ASSERT_TRUE(scope.getContext()->getErrorCode(0, severity, code));
    EXPECT_EQ(severity, 2);
    EXPECT_EQ(code, int32(kResultFailed));
    ASSERT_TRUE(scope.getContext()->getErrorCode(1, severity, code));
    EXPECT_EQ(code, 28);
    String text;
    // True means that an error exists, not that it has a text: the first report was made with an
    // empty string.
    ASSERT_TRUE(scope.getFirstError(text));
    EXPECT_TRUE(text.isEmpty());
    // Two errors occupy index 0 and 1, so index 2 is the first one past the end and is refused.
    EXPECT_FALSE(scope.getContext()->getErrorCode(2, severity, code));
}
