/*
 * Checks that the static Alert calls arrive at the alert service as requests of the matching kind
 * and text, and that ask returns the answer queued for it.
 */
#include "framework/components/application/alert.h"
#include "framework/components/tests/scriptedhelpers.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyktext/string.h"

#include <gtest/gtest.h>

using namespace Zyk;
using namespace Zyk::TestHelpers;

namespace
{

TEST(Alert, ShowsEachKindThroughTheAlertService)
{
    Script script(GetAlertService());
    // The expectations read the recorded requests, which only the headless service keeps, so the
    // test stops here without it.
    ASSERT_TRUE(script.isHeadless());
    Alert::info(String("Saved"));
    Alert::warn(String("Careful"));
    Alert::error(String("Broken"));
    EXPECT_EQ(script.requests(), (std::vector<Request>{{IAlertService::kInformation, "Saved"},
                                                       {IAlertService::kWarning, "Careful"},
                                                       {IAlertService::kError, "Broken"}}));
}

TEST(Alert, AskAnswersWhatTheUserAnswered)
{
    Script script(GetAlertService());
    script->queueAnswer(Alert::kConfirm);
    EXPECT_EQ(Alert::ask(String("Restart now?"), 0), Alert::kConfirm);
    // The one queued answer went to the first call; this call gets the unqueued answer, which is
    // not kConfirm.
    EXPECT_NE(Alert::ask(String("Restart now?"), 0), Alert::kConfirm);
    EXPECT_EQ(script.requests(), (std::vector<Request>{{IAlertService::kQuestion, "Restart now?"},
                                                       {IAlertService::kQuestion, "Restart now?"}}));
}

} // namespace
