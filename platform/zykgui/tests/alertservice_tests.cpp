/*
 * Exercises the alert service without a desktop, from both of its sides. Alerts and questions go
 * in through IAlertService, while IScriptedService, queried from the same object, reads back what
 * was recorded and supplies the answers. The service is shared by the whole process, so the
 * fixture resets the script before and after each of its tests to keep records and queued answers
 * from reaching the next one. The title test needs no script and works without the fixture.
 */
#include "platform/base/sharedptr.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iscriptedservice.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zyk;

namespace
{

class HeadlessAlerts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The query hands over a reference, which TearDown gives back with release().
        ASSERT_EQ(GetAlertService().queryInterface(IScriptedService::iid, reinterpret_cast<void**>(&script)),
                  kResultOk);
        script->resetScript();
    }
    void TearDown() override
    {
        script->resetScript();
        script->release();
    }

    std::string requestText(int32 index, int32& kind)
    {
        char buffer[256] = {};
        EXPECT_EQ(script->getRequest(index, kind, buffer, sizeof(buffer)), kResultOk);
        return buffer;
    }

    IScriptedService* script = nullptr;
};

TEST_F(HeadlessAlerts, RecordEachAlertWithItsKindAndText)
{
    IAlertService& alerts = GetAlertService();
    EXPECT_EQ(alerts.showAlert(u"Saved", IAlertService::kInformation), kResultOk);
    EXPECT_EQ(alerts.showAlert(u"Disk almost full \u00e4", IAlertService::kWarning), kResultOk);
    EXPECT_EQ(alerts.showAlert(u"Failed", IAlertService::kError), kResultOk);
    ASSERT_EQ(script->countRequests(), 3);
    int32 kind = -1;
    EXPECT_EQ(requestText(0, kind), "Saved");
    EXPECT_EQ(kind, IAlertService::kInformation);
    // Recorded text is UTF-8, so U+00E4 comes back as the two bytes C3 A4.
    EXPECT_EQ(requestText(1, kind), "Disk almost full \xc3\xa4");
    EXPECT_EQ(kind, IAlertService::kWarning);
    EXPECT_EQ(requestText(2, kind), "Failed");
    EXPECT_EQ(kind, IAlertService::kError);
    char buffer[8];
    // Three records have indexes 0 to 2, so 3 is the first one refused.
    EXPECT_EQ(script->getRequest(3, kind, buffer, sizeof(buffer)), kResultFalse);
}

TEST_F(HeadlessAlerts, RefuseANullTextOrAnUnknownKindWithoutRecording)
{
    EXPECT_NE(GetAlertService().showAlert(nullptr, IAlertService::kWarning), kResultOk);
    // kQuestion is a valid kind for a record, but only ask() may produce it.
    EXPECT_NE(GetAlertService().showAlert(u"x", IAlertService::kQuestion), kResultOk);
    EXPECT_NE(GetAlertService().showAlert(u"x", -1), kResultOk);
    EXPECT_EQ(script->countRequests(), 0);
}

TEST_F(HeadlessAlerts, AnswerQuestionsFromTheQueueThenWithTheDefault)
{
    IAlertService& alerts = GetAlertService();
    script->queueAnswer(IAlertService::kAnswerConfirm);
    script->queueAnswer(7);
    EXPECT_EQ(alerts.ask(u"First?", 0), IAlertService::kAnswerConfirm);
    // A queued number comes back unchanged, even one that is no named answer, and in the order it
    // was queued.
    EXPECT_EQ(alerts.ask(u"Second?", 0), 7);
    // Nobody answered: the user is taken to have declined.
    EXPECT_EQ(alerts.ask(u"Third?", 0), IAlertService::kAnswerDecline);
    script->setDefaultAnswer(IAlertService::kAnswerConfirm);
    EXPECT_EQ(alerts.ask(u"Fourth?", 0), IAlertService::kAnswerConfirm);
    ASSERT_EQ(script->countRequests(), 4);
    int32 kind = -1;
    EXPECT_EQ(requestText(1, kind), "Second?");
    EXPECT_EQ(kind, IAlertService::kQuestion);

    script->resetScript();
    EXPECT_EQ(script->countRequests(), 0);
    // The reset also drops the default answer set above, so an unanswered question is declined
    // again.
    EXPECT_EQ(alerts.ask(u"Again?", 0), IAlertService::kAnswerDecline);
}

TEST_F(HeadlessAlerts, CutARecordedTextToTheBuffer)
{
    GetAlertService().showAlert(u"abcdefgh", IAlertService::kInformation);
    char buffer[4];
    int32 kind = -1;
    ASSERT_EQ(script->getRequest(0, kind, buffer, sizeof(buffer)), kResultOk);
    // Four bytes hold three characters and the terminating zero.
    EXPECT_STREQ(buffer, "abc");
}

TEST(AlertService, KeepsTheTitleAndCutsItToTheBuffer)
{
    IAlertService& alerts = GetAlertService();
    alerts.setTitle(u"Consolo NX");
    uchar16 buffer[64] = {};
    alerts.getTitle(buffer, 64);
    EXPECT_EQ(std::u16string(buffer), u"Consolo NX");
    uchar16 small[4] = {};
    // The size counts uchar16 units with the terminator, so 4 leaves room for "Con".
    alerts.getTitle(small, 4);
    EXPECT_EQ(std::u16string(small), u"Con");
    alerts.setTitle(nullptr);
    alerts.getTitle(buffer, 64);
    EXPECT_EQ(std::u16string(buffer), u"");
}

} // namespace
