/*
 * Checks two table-driven parts of the audio types. The first takes media types from text to ID
 * and back, through the C string and the String variants side by side, so that both must agree on
 * each case. The second looks up speaker names by bit and converts tempo.
 */
#include "Plugins/Ovado/audio/mediatypes.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zyk;

namespace
{

// The zeroed 128 bytes leave ample room for the longest text expected here, a braced ID of 38
// characters.
std::string ascii(const String& text)
{
    char buffer[128] = {};
    text.toASCII(buffer, sizeof(buffer));
    return buffer;
}

} // namespace

TEST(MediaType, NamesAndTexts)
{
    struct Case
    {
        const char* text;
        bool found;
        UIDBytes uid;
        const char* written; // toCString of the result
    };
    const Case cases[] = {
        {"Audio", true, MediaType::kAudio, "Audio"},
        {"None", true, MediaType::kNone, "None"},
        {"Sound", true, MediaType::kSound, "Sound"},
        {"audio", false, MediaType::kNone, "None"}, // names are matched byte for byte
        {"{A9DF6AA1-D14F-40B5-8B90-8DC688E7BC75}", true, MediaType::kAudio, "Audio"},
        {"{01234567-89AB-CDEF-0123-456789ABCDEF}", true,
         UIDBytes{0x01234567, 0x89AB, 0xCDEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
         "{01234567-89AB-CDEF-0123-456789ABCDEF}"},
        {"", false, MediaType::kNone, "None"},
        {"{A9DF6AA1-D14F}", false, MediaType::kNone, "None"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.text);
        // Starts from kVideo, which no case expects, so a failed parse that left the old value in
        // place would show: failure has to reset the type to kNone.
        MediaType type(MediaType::kVideo);
        EXPECT_EQ(type.fromCString(test.text), test.found);
        EXPECT_EQ(static_cast<const UIDBytes&>(type), test.uid);
        MutableCString written;
        MediaType::toCString(type, written);
        EXPECT_STREQ(written.str(), test.written);

        MediaType fromText(MediaType::kVideo);
        EXPECT_EQ(fromText.fromString(String(test.text)), test.found);
        EXPECT_EQ(static_cast<const UIDBytes&>(fromText), test.uid);
        String text;
        MediaType::toString(fromText, text);
        EXPECT_EQ(ascii(text), test.written);
    }
    EXPECT_STREQ(MediaType::getCName(MediaType::kMidi).str(), "Midi");
    EXPECT_EQ(ascii(MediaType::getName(MediaType::kDocument)), "Document");
    // An ID without a name gives an empty name here, whereas toCString writes such an ID out in
    // braces, as the 01234567 case shows.
    EXPECT_TRUE(MediaType::getCName(UIDBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}).isEmpty());
    EXPECT_TRUE(MediaType::getName(UIDBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}).isEmpty());
}

TEST(MediaType, SpeakersAndTempo)
{
    struct Case
    {
        uint32 bit;
        const char* name;
        const char* shortName;
    };
    const Case cases[] = {
        {0x1, "Left", "L"},
        {0x8, "Lfe", "Lfe"},
        {0x100, "Back C", "S"},
        {0x2000, "Top Front C", "Tfc"},
        {0x20000, "Top Back R", "Tbr"},
        {0x3, "", ""}, // two bits name no speaker
        {0, "", ""},
        {0x40000, "", ""},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(ascii(getSpeakerName(test.bit)), test.name) << test.bit;
        EXPECT_EQ(ascii(getSpeakerShortName(test.bit)), test.shortName) << test.bit;
        // An empty expected name also means that findSpeaker must answer null, so the table needs
        // no extra column.
        EXPECT_EQ(findSpeaker(test.bit) != nullptr, *test.name != 0) << test.bit;
    }
    // The conversion is its own inverse, 60 divided by the value: 60 / 120 = 0.5 and 60 / 0.5 =
    // 120. Zero answers 0 instead of dividing.
    EXPECT_EQ(convertTempo(120), 0.5);
    EXPECT_EQ(convertTempo(0.5), 120);
    EXPECT_EQ(convertTempo(0), 0);
}
