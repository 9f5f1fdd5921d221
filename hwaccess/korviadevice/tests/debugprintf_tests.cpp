/*
 * Checks debugPrintf by capturing standard error around each call and comparing the captured text.
 */
#include "hwaccess/korviadevice/core/debugprintf.h"

#include <gtest/gtest.h>

#include <string>

using Core::Portable::debugPrintf;

TEST(DebugPrintf, WritesTheFormattedTextCutTo4095Characters)
{
    struct Row
    {
        std::string text, written;
    };
    // 5000 characters come out as 4095 while exactly 4095 pass whole, which pins the cut; an empty
    // text must write nothing.
    for (const Row& row :
         {Row{"error packet\n", "error packet\n"}, Row{std::string(5000, 'x'), std::string(4095, 'x')},
          Row{std::string(4095, 'y'), std::string(4095, 'y')}, Row{"", ""}})
    {
        testing::internal::CaptureStderr();
        debugPrintf("%s", row.text.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.written) << row.text.size();
    }
    testing::internal::CaptureStderr();
    debugPrintf("error packet %d\n", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error packet 1\n");
}
