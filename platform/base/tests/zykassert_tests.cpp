/*
 * Checks that ZYK_ASSERT evaluates its condition only in builds without NDEBUG, and that a failing
 * one aborts with the expected message.
 */
#include "platform/base/zykassert.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace
{

int evaluations = 0;

bool counted(bool value)
{
    ++evaluations;
    return value;
}

} // namespace

TEST(ZykAssert, AHoldingConditionIsEvaluatedOnceInDebugBuildsAndNeverInRelease)
{
    evaluations = 0;
    ZYK_ASSERT(counted(true));
#ifdef NDEBUG
    EXPECT_EQ(evaluations, 0);
#else
    EXPECT_EQ(evaluations, 1);
#endif
}

TEST(ZykAssertDeathTest, AFailingConditionAbortsNamingTheConditionFileAndLine)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out with NDEBUG";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // __LINE__ gives this line's own number, so the assertion must stay on the very next line for
    // the expected text to match.
    const int line = __LINE__ + 1;
    auto fail = [] { ZYK_ASSERT(counted(1 + 1 == 3)); };
    const std::string expected =
        "### ASSERT FAILED: counted\\(1 \\+ 1 == 3\\) \\(.*zykassert_tests\\.cpp:" + std::to_string(line) +
        "\\)";
    EXPECT_EXIT(fail(), testing::KilledBySignal(SIGABRT), expected);
#endif
}
