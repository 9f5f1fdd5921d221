// Alerts and the file chooser on the desktop: each opens a real GTK dialog, which the test
// answers through GTK from inside the dialog's loop, as a user would.
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/gtk/gtkfileselector.h"
#include "platform/zykgui/gtk/tests/gtkdialogresponder.h"
#include "platform/zykgui/gtk/tests/gtktestsupport.h"
#include "platform/zykgui/zykgui.h"

#include <fstream>
#include <thread>

using namespace GtkTest;

namespace
{

struct ShownMessage
{
    GtkMessageType type = GTK_MESSAGE_OTHER;
    std::string text;
};

// Reads what the message dialog shows before it is answered.
DialogResponder::Ready readMessage(ShownMessage& shown)
{
    return [&shown](GtkDialog* dialog)
    {
        gchar* text = nullptr;
        g_object_get(dialog, "message-type", &shown.type, "text", &text, nullptr);
        shown.text = text ? text : "";
        g_free(text);
        return true;
    };
}

class GtkAlertTest : public testing::Test
{
protected:
    void SetUp() override
    {
        flushEvents();
        GetAlertService().setTitle(u"Alert Test");
    }
    void TearDown() override
    {
        // No dialog stays open for the next test.
        EXPECT_EQ(DialogResponder::findShown(GTK_TYPE_MESSAGE_DIALOG), nullptr);
    }
};

TEST_F(GtkAlertTest, QuestionIsConfirmedOnlyByYes)
{
    struct Case
    {
        int response;
        int32 answer;
    };
    const Case cases[] = {
        {GTK_RESPONSE_YES, IAlertService::kAnswerConfirm},
        {GTK_RESPONSE_NO, IAlertService::kAnswerDecline},
        {GTK_RESPONSE_DELETE_EVENT, IAlertService::kAnswerDecline}, // closed by its frame
    };
    for (const Case& c : cases)
    {
        ShownMessage shown;
        DialogResponder responder(
            GTK_TYPE_MESSAGE_DIALOG, c.response,
            [read = readMessage(shown)](GtkDialog* dialog)
            {
                EXPECT_TRUE(DialogResponder::screenshot(dialog, screenshotPath("question.png")));
                return read(dialog);
            });
        EXPECT_EQ(GetAlertService().ask(u"Do you want to restart Consolo now?", 0), c.answer) << c.response;
        EXPECT_TRUE(responder.hasAnswered());
        EXPECT_EQ(shown.type, GTK_MESSAGE_QUESTION);
        EXPECT_EQ(shown.text, "Do you want to restart Consolo now?");
        EXPECT_EQ(responder.getTitle(), "Alert Test");
    }
}

TEST_F(GtkAlertTest, EachAlertKindShowsItsMessageTypeUntilAcknowledged)
{
    const std::pair<int32, GtkMessageType> cases[] = {
        {IAlertService::kInformation, GTK_MESSAGE_INFO},
        {IAlertService::kWarning, GTK_MESSAGE_WARNING},
        {IAlertService::kError, GTK_MESSAGE_ERROR},
    };
    for (const auto& [kind, type] : cases)
    {
        ShownMessage shown;
        DialogResponder responder(GTK_TYPE_MESSAGE_DIALOG, GTK_RESPONSE_OK, readMessage(shown));
        EXPECT_EQ(GetAlertService().showAlert(u"Plug-In folder not found at:\n/nowhere", kind), kResultOk);
        EXPECT_TRUE(responder.hasAnswered());
        EXPECT_EQ(shown.type, type) << kind;
        EXPECT_EQ(shown.text, "Plug-In folder not found at:\n/nowhere");
    }
}

TEST_F(GtkAlertTest, AlertFromAnotherThreadShowsOnTheMainThreadAndAQuestionThereIsDeclined)
{
    ShownMessage shown;
    std::thread::id shownOn;
    DialogResponder responder(GTK_TYPE_MESSAGE_DIALOG, GTK_RESPONSE_OK,
                              [&, read = readMessage(shown)](GtkDialog* dialog)
                              {
                                  shownOn = std::this_thread::get_id();
                                  return read(dialog);
                              });
    tresult posted = kResultFailed;
    int32 answer = IAlertService::kAnswerConfirm;
    std::thread worker(
        [&]
        {
            posted = GetAlertService().showAlert(u"Transfer failed", IAlertService::kError);
            answer = GetAlertService().ask(u"Go on?", 0);
        });
    worker.join();
    EXPECT_EQ(posted, kResultOk);
    EXPECT_EQ(answer, IAlertService::kAnswerDecline);

    flushEvents();
    EXPECT_TRUE(responder.hasAnswered());
    EXPECT_EQ(shown.type, GTK_MESSAGE_ERROR);
    EXPECT_EQ(shown.text, "Transfer failed");
    EXPECT_EQ(shownOn, std::this_thread::get_id());
}

TEST_F(GtkAlertTest, UnknownKindOrMissingTextFailsWithoutOpeningADialog)
{
    DialogResponder responder(GTK_TYPE_MESSAGE_DIALOG, GTK_RESPONSE_OK);
    EXPECT_EQ(GetAlertService().showAlert(u"text", IAlertService::kQuestion), kResultFailed);
    EXPECT_EQ(GetAlertService().showAlert(nullptr, IAlertService::kInformation), kResultFailed);
    flushEvents();
    EXPECT_FALSE(responder.hasAnswered());
}

class GtkFileChooserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        flushEvents();
        folder = std::filesystem::temp_directory_path() / ("zyk-chooser-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "presets");
        std::ofstream(folder / "scene.txt") << "scene";
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        EXPECT_EQ(DialogResponder::findShown(GTK_TYPE_FILE_CHOOSER_DIALOG), nullptr);
    }

    // How the test picks the path in the shown dialog, as a user would.
    enum class Pick
    {
        kAcceptAsShown, // the dialog already offers it (a save name in its folder)
        kSelectFile,    // a file clicked in its folder
        kEnterFolder,   // a folder opened (choosing a folder takes the one open)
    };

    // Ready once the dialog reports the path as its choice. GTK loads a folder in the loop, so
    // a pick shows a few turns later, and a load of the starting folder that ends after the pick
    // (a slow machine) clears it again: a pick not shown within half a second is made again.
    static DialogResponder::Ready choose(const std::string& path, Pick pick)
    {
        return [path, pick, pickedAt = gint64(-1)](GtkDialog* dialog) mutable
        {
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
            gchar* current = gtk_file_chooser_get_filename(chooser);
            const bool ready = current && path == current;
            g_free(current);
            const gint64 now = g_get_monotonic_time();
            if (!ready && pick != Pick::kAcceptAsShown &&
                (pickedAt < 0 || now - pickedAt > G_USEC_PER_SEC / 2))
            {
                const bool picked = pick == Pick::kSelectFile
                                        ? gtk_file_chooser_set_filename(chooser, path.c_str())
                                        : gtk_file_chooser_set_current_folder(chooser, path.c_str());
                if (picked)
                    pickedAt = now;
            }
            return ready;
        };
    }

    std::filesystem::path folder;
};

TEST_F(GtkFileChooserTest, ScriptedSelectionReturnsThePathForEachMode)
{
    using Mode = Zyk::GtkFileSelector::Mode;
    struct Case
    {
        Mode mode;
        std::string expected;
        Pick pick;
    };
    const Case cases[] = {
        {Mode::kOpenFile, (folder / "scene.txt").string(), Pick::kSelectFile},
        {Mode::kSaveFile, (folder / "new scene.txt").string(), Pick::kAcceptAsShown},
        {Mode::kChooseFolder, (folder / "presets").string(), Pick::kEnterFolder},
    };
    for (const Case& c : cases)
    {
        Zyk::GtkFileSelector chooser(c.mode, String("Choose"));
        chooser.addFilter(String("Scenes"), {"*.txt"});
        chooser.setFolder(folder.string());
        chooser.setFileName(String("new scene.txt"));
        DialogResponder responder(GTK_TYPE_FILE_CHOOSER_DIALOG, GTK_RESPONSE_ACCEPT,
                                  choose(c.expected, c.pick));
        std::string path;
        EXPECT_TRUE(chooser.run(path)) << c.expected;
        EXPECT_EQ(path, c.expected);
        EXPECT_EQ(responder.getTitle(), "Choose");
    }
}

TEST_F(GtkFileChooserTest, CanceledChooserLeavesThePathAlone)
{
    Zyk::GtkFileSelector chooser(Zyk::GtkFileSelector::Mode::kOpenFile, String("Choose"));
    DialogResponder responder(GTK_TYPE_FILE_CHOOSER_DIALOG, GTK_RESPONSE_CANCEL);
    std::string path = "unchanged";
    EXPECT_FALSE(chooser.run(path));
    EXPECT_TRUE(responder.hasAnswered());
    EXPECT_EQ(path, "unchanged");
}

} // namespace
