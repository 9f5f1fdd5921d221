#include "platform/asio/asiodriverlist.h"

#include "platform/base/sharedptr.h"

#include <gtest/gtest.h>

namespace Zyk::Asio
{

TEST(AsioDriverList, BuiltInListHoldsTheLoopbackDriverAndMakesIt)
{
    const AsioDriverList list = AsioDriverList::builtIn();
    ASSERT_EQ(list.getEntries().size(), 1u);
    const AsioDriverEntry& entry = *list.getEntries()[0];
    std::string description;
    ASSERT_TRUE(entry.getText("Description", description));
    EXPECT_EQ(description, "Vantorin Loopback ASIO Driver");
    auto driver = SharedPtr<IASIO>::adopt(AsioDriverList::createDriver(entry));
    ASSERT_TRUE(driver);
    char name[32] = {};
    driver->getDriverName(name);
    EXPECT_STREQ(name, "Vantorin Loopback");
}

TEST(AsioDriverList, SettingsAddConfigureAndDisableEntriesAndReportBadLines)
{
    AsioDriverList list = AsioDriverList::builtIn();
    std::vector<std::string> errors;
    list.applySettings("# two more\n"
                       "[Vantorin Loopback]\n"
                       "Enabled = 0\n"
                       "[Bench]\n"
                       "CLSID = \"{11111111-2222-3333-4444-555555555555}\"\n"
                       "Description = 42\n"
                       "Driver = \"loopback\"\n"
                       "Inputs = 4\n"
                       "Inputs = \"four\"\n"
                       "this is no value\n"
                       "Outputs = 4x\n"
                       "[Plugin]\n"
                       "Driver = \"/usr/lib/libsomething.so\"\n",
                       &errors);
    EXPECT_EQ(errors, (std::vector<std::string>{"line 10: expected Name = value",
                                                "line 11: a value is a quoted text or a whole number"}));
    const auto entries = list.getEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->name, "Bench");
    std::string text;
    int64 number = 0;
    // A value of the wrong type counts as absent.
    EXPECT_FALSE(entries[0]->getText("Description", text));
    EXPECT_TRUE(entries[0]->getNumber("Description", number));
    // The later line wins, and a text is no number.
    EXPECT_FALSE(entries[0]->getNumber("Inputs", number));
    auto bench = SharedPtr<IASIO>::adopt(AsioDriverList::createDriver(*entries[0]));
    EXPECT_TRUE(bench);
    // No value names code to load: an unknown kind makes nothing.
    EXPECT_EQ(AsioDriverList::createDriver(*entries[1]), nullptr);
}

// Which driver the program uses: the one "[Choice]" names, else JACK's when a server answered
// (its entry is listed), else none; an entry that only sets values chooses nothing.
TEST(AsioDriverList, TheChoiceOrJackOrNothing)
{
    const std::string jackListed = "[Vantorin JACK]\nCLSID = \"{8C3E5B27-1D94-4F6A-B0E2-7A5C9D13F468}\"\n"
                                   "Driver = \"jack\"\n";
    const std::string loopbackValues = "[Vantorin Loopback]\nInputs = 45\nInput44Output = 0\n";
    struct Case
    {
        const char* what;
        std::string settings;
        const char* chosen; // null: none
    };
    const Case cases[] = {
        {"nothing chosen, no JACK server", "", nullptr},
        {"the loopback's values only", loopbackValues, nullptr},
        {"nothing chosen, a JACK server answers", jackListed, "Vantorin JACK"},
        {"the loopback chosen while JACK answers",
         jackListed + loopbackValues + "[Choice]\nAudioDriver = \"Vantorin Loopback\"\n",
         "Vantorin Loopback"},
        {"JACK chosen without a server", "[Choice]\nAudioDriver = \"Vantorin JACK\"\n", nullptr},
        {"a choice of no entry", jackListed + "[Choice]\nAudioDriver = \"Elsewhere\"\n", nullptr},
        {"the choice itself chosen", "[Choice]\nAudioDriver = \"Choice\"\n", nullptr},
        {"a disabled choice",
         "[Choice]\nAudioDriver = \"Vantorin Loopback\"\n[Vantorin Loopback]\nEnabled = 0\n", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AsioDriverList list = AsioDriverList::builtIn();
        std::vector<std::string> errors;
        list.applySettings(c.settings, &errors);
        ASSERT_TRUE(errors.empty()) << errors.front();
        const AsioDriverList chosen = list.chosen();
        const auto entries = chosen.getEntries();
        if (!c.chosen)
        {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0]->name, c.chosen);
        // The chosen entry keeps its values, the ones the settings file set included.
        int64 inputs = 0;
        EXPECT_EQ(entries[0]->getNumber("Inputs", inputs), std::string(c.chosen) == "Vantorin Loopback");
    }
}

} // namespace Zyk::Asio
