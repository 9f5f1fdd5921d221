/*
 * Checks how a parameter's entries and colour are turned into what a packet carries and back. For
 * lists, build joins the formatted entries with line ends and cuts the result to 1023 bytes
 * without splitting a UTF-8 sequence, write puts that text into a packet, and apply uses it to
 * replace the entries of a receiving list. The helpers make a list from strings and read one back,
 * so a test can compare both ends. For colours, get and set convert between the parameter's ARGB
 * value and a wire order that starts with red.
 */
#include "componenttree/wire/paramlisttext.h"
#include "componenttree/wire/remoteparamcolor.h"
#include "framework/components/colorparam.h"
#include "framework/components/floatparam.h"
#include "framework/components/intparam.h"
#include "framework/components/listparam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;

namespace
{

// Makes a list parameter with the entries in the order given. The pointer from new is adopted,
// since the object already starts with one reference.
SharedPtr<ListParam> listOf(const std::vector<std::string>& entries)
{
    auto list = SharedPtr<ListParam>::adopt(new ListParam(CString("mode")));
    for (const std::string& entry : entries)
        list->appendString(String::fromUTF8(entry.c_str()), -1);
    return list;
}

// Reads the entries by formatting each index, so the result is what the list would display.
std::vector<std::string> entriesOf(ListParam& list)
{
    std::vector<std::string> entries;
    for (int32 i = 0; i < list.countEntries(); ++i)
    {
        String text;
        list.toString(text, Variant(i));
        entries.push_back(text.toUtf8());
    }
    return entries;
}

// Copies each piece with the length reported, because a piece points into the joined text and is
// not terminated at its own end.
std::vector<std::string> piecesOf(const std::string& text)
{
    std::vector<std::string> pieces;
    ParamListText::split(text.data(), int32(text.size()),
                         [&](const char* piece, int32 length) { pieces.emplace_back(piece, length); });
    return pieces;
}

std::string repeated(const std::string& unit, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

// A colour parameter whose colour cannot be read: it says it is one but has no colour interface.
class ColorlessParam : public Parameter
{
public:
    ColorlessParam() : Parameter(CString("tint")) {}
    // Claims the colour type while the class offers no way to read a colour, so code that trusts
    // the type alone would fail on it.
    int32 getType() const override { return kColor; }
};

} // namespace

TEST(ParamListText, ListsTheIndexesUpToTheMaximumJoinedByLineEnds)
{
    // An empty entry leaves two line ends in a row, which keeps the following entries at their
    // index in the text. A list without entries gives an empty text, not one empty entry.
    struct Row
    {
        const char* name;
        std::vector<std::string> entries;
        std::string text;
    } rows[] = {
        {"maximum 2 gives three entries", {"Off", "Slow", "Fast"}, "Off\nSlow\nFast"},
        {"maximum 0 gives one entry", {"Only"}, "Only"},
        {"an empty list gives no text", {}, ""},
        {"UTF-8 entries", {"Grün", "日本"}, "Grün\n日本"},
        {"an empty entry still takes its place", {"A", "", "C"}, "A\n\nC"},
    };
    for (const Row& row : rows)
    {
        auto list = listOf(row.entries);
        EXPECT_EQ(ParamListText::build(*list).str(), row.text) << row.name;
    }
}

TEST(ParamListText, FormatsEveryIndexOfANumericParameterAndStopsOnceTheFieldIsFull)
{
    // Both ends of the range count, so 0 to 3 gives four lines.
    auto steps = SharedPtr<IntParam>::adopt(new IntParam(0, 3, CString("steps")));
    EXPECT_STREQ(ParamListText::build(*steps).str(), "0\n1\n2\n3");

    // A maximum far beyond what a packet can list is not walked to its end.
    auto huge = SharedPtr<IntParam>::adopt(new IntParam(0, 2000000000, CString("huge")));
    MutableCString text = ParamListText::build(*huge);
    EXPECT_LE(text.length(), ParamListText::kMaxTextBytes);
    // A reverse search from position 0 can match only there, so this asks whether the text starts
    // with the first three values.
    EXPECT_EQ(std::string(text.str()).rfind("0\n1\n2\n", 0), 0u);
}

TEST(ParamListText, CutsALongTextAtTheLastWholeUtf8SequenceWithin1023Bytes)
{
    // The size kept is the prefix plus as many whole letters as fit into 1023 bytes. For "x" and
    // "€" that is 1 + 340 * 3 = 1021, since one more letter would end at 1024; for "xyz" and a
    // four-byte letter it is 3 + 255 * 4 = 1023.
    struct Row
    {
        const char* name;
        std::string prefix;
        std::string unit; // repeated to well past the field
        size_t kept;
    } rows[] = {
        {"ASCII is cut at the byte", "", "a", 1023},
        {"two-byte letters: 1023 would split one", "", "é", 1022},
        {"two-byte letters after one ASCII byte end at 1023", "x", "é", 1023},
        {"three-byte letters fit 341 times", "", "€", 1023},
        {"three-byte letters after one byte", "x", "€", 1021},
        {"three-byte letters after two bytes", "xy", "€", 1022},
        {"four-byte letters: the last whole one ends at 1020", "", "😀", 1020},
        {"four-byte letters after three bytes", "xyz", "😀", 1023},
    };
    for (const Row& row : rows)
    {
        // Dividing by the letter's size repeats it to 1200 bytes whatever its width, so each row
        // is longer than the field.
        const std::string entry = row.prefix + repeated(row.unit, 1200 / int(row.unit.size()));
        auto list = listOf({entry});
        const std::string text = ParamListText::build(*list).str();
        EXPECT_EQ(text.size(), row.kept) << row.name;
        EXPECT_EQ(text, entry.substr(0, row.kept)) << row.name;
        // Read back, the cut entry has no replacement character: no sequence was split.
        EXPECT_EQ(String::fromUTF8(text.c_str()).toUtf8(), text) << row.name;
    }
}

TEST(ParamListText, KeepsATextOfExactly1023BytesAndCutsTheEntriesPastIt)
{
    const std::string first = repeated("a", 1000);
    const std::string second = repeated("b", 22); // 1000 + "\n" + 22 = 1023
    auto whole = listOf({first, second});
    EXPECT_EQ(std::string(ParamListText::build(*whole).str()), first + "\n" + second);

    // With the field already full, neither "c" nor the line end before it may be added, so the
    // text has no separator at its end.
    auto longer = listOf({first, second, "c", "d"});
    EXPECT_EQ(std::string(ParamListText::build(*longer).str()), first + "\n" + second);
}

TEST(ParamListText, CutLengthNeverSplitsASequenceAndGivesUpOnTextThatIsNoUtf8)
{
    // A limit inside a letter moves back to where that letter starts: "abcé" has five bytes, byte
    // 4 is the second half of "é", so 3 are kept. Six continuation bytes offer no start to move
    // back to, and the cut then stays at the limit of 5 and does not shrink to nothing.
    struct Row
    {
        const char* name;
        std::string text;
        int32 maxBytes;
        int32 kept;
    } rows[] = {
        {"short text stays whole", "abc", 5, 3},
        {"ASCII at the limit", "abcdef", 4, 4},
        {"a two-byte letter across the limit", "abcé", 4, 3},
        {"a four-byte letter across the limit", "a😀", 3, 1},
        {"no limit keeps nothing", "abc", 0, 0},
        {"stray continuation bytes are cut at the byte", "\x80\x80\x80\x80\x80\x80", 5, 5},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParamListText::cutLength(row.text.data(), int32(row.text.size()), row.maxBytes), row.kept)
            << row.name;
}

TEST(ParamListText, SplitSkipsEmptyPieces)
{
    // Skipping empty pieces means that a text of separators alone gives no entries, and that the
    // entries after an empty one move up by one index.
    struct Row
    {
        const char* name;
        std::string text;
        std::vector<std::string> pieces;
    } rows[] = {
        {"three entries", "Off\nSlow\nFast", {"Off", "Slow", "Fast"}},
        {"an empty text", "", {}},
        {"only separators", "\n\n\n", {}},
        {"empty pieces inside, before and after", "\nA\n\nC\n", {"A", "C"}},
        {"one entry", "Only", {"Only"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(piecesOf(row.text), row.pieces) << row.name;
}

TEST(ParamListText, ATextThroughAPacketGivesTheListItsEntriesBack)
{
    // In the long row 500 two-byte letters and the line end take 1001 bytes. The 22 bytes left
    // hold 11 of the second entry's letters.
    struct Row
    {
        const char* name;
        std::vector<std::string> sent;
        std::vector<std::string> received;
    } rows[] = {
        {"maximum 2", {"Off", "Slow", "Fast"}, {"Off", "Slow", "Fast"}},
        {"UTF-8", {"Grün", "日本", "😀"}, {"Grün", "日本", "😀"}},
        {"an empty entry is skipped", {"A", "", "C"}, {"A", "C"}},
        {"a long list keeps what fits, its last entry cut at a letter",
         {repeated("é", 500), repeated("ü", 100)},
         {repeated("é", 500), repeated("ü", 11)}},
    };
    for (const Row& row : rows)
    {
        auto sender = listOf(row.sent);
        ParamStrListPacket packet;
        packet.init();
        ParamListText::write(packet, *sender);

        // The receiver starts with other entries, so an apply that only appended would be noticed.
        auto receiver = listOf({"stale", "entries"});
        // The text is passed on with its length, so apply does not need a terminator after the
        // packet's bytes.
        const std::string_view text = packet.getList();
        ASSERT_TRUE(ParamListText::apply(*receiver, text.data(), int32(text.size()))) << row.name;
        EXPECT_EQ(entriesOf(*receiver), row.received) << row.name;
    }
}

TEST(ParamListText, ApplyReplacesOnlyAListsEntriesAndReadsMalformedTextAsReplacementCharacters)
{
    auto level = SharedPtr<FloatParam>::adopt(new FloatParam(0.0, 1.0, CString("level")));
    // A float parameter has no entries to replace, so apply refuses it. The length -1 stands for a
    // text that is read up to its terminator.
    EXPECT_FALSE(ParamListText::apply(*level, "A\nB", -1));

    auto list = listOf({"old"});
    // 0xC3 opens a two-byte sequence that never ends. It must become the replacement character
    // U+FFFD, in UTF-8 the bytes EF BF BD, and leave the entry before it intact.
    ASSERT_TRUE(ParamListText::apply(*list, "ok\n\xC3", -1));
    EXPECT_EQ(entriesOf(*list), (std::vector<std::string>{"ok", "\xEF\xBF\xBD"}));

    // An empty text is a valid list of no entries: apply succeeds and clears what was there.
    ASSERT_TRUE(ParamListText::apply(*list, "", 0));
    EXPECT_TRUE(list->isEmpty());
}

TEST(RemoteParamColor, SendsTheChannelsRedFirstOrOpaqueBlackWhenTheColourCannotBeRead)
{
    struct Row
    {
        const char* name;
        bool readable;
        uint32 argb;
        // Alpha leads in the ARGB value but comes last here: 0x80112233 is sent as 11 22 33 80.
        // Read as one number with the low byte first that is 0x80332211, so red and blue have
        // changed places.
        uint8 channels[4]; // red, green, blue, alpha: low byte first on the wire
    } rows[] = {
        {"a colour", true, 0x80112233u, {0x11, 0x22, 0x33, 0x80}},
        {"opaque white", true, 0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"a colour that cannot be read", false, 0, {0, 0, 0, 255}},
    };
    for (const Row& row : rows)
    {
        SharedPtr<IParameter> parameter;
        if (row.readable)
        {
            auto tint = makeShared<ColorParam>(CString("tint"));
            tint->setColor(row.argb, false);
            // Takes a reference of its own, because tint goes out of scope at the end of this
            // block; the other branch adopts the one that new gives.
            parameter = SharedPtr<IParameter>(tint.get());
        }
        else
            parameter = SharedPtr<IParameter>::adopt(new ColorlessParam);
        const uint32 sent = RemoteParamColor::get(*parameter);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ParamColorPacket::channel(sent, i), row.channels[i]) << row.name << " channel " << i;
    }
}

TEST(RemoteParamColor, SetsOnlyAParameterWithAColourAndReadsTheWireOrderBack)
{
    auto tint = makeShared<ColorParam>(CString("tint"));
    // The channels are packed red first, so the parameter has to end up with 0xFF445566, and get
    // must return the very value that was set.
    EXPECT_TRUE(RemoteParamColor::set(*tint, ParamColorPacket::pack(0x44, 0x55, 0x66, 0xFF), false));
    uint32 argb = 0;
    tint->getColor(argb);
    EXPECT_EQ(argb, 0xFF445566u);
    EXPECT_EQ(RemoteParamColor::get(*tint), ParamColorPacket::pack(0x44, 0x55, 0x66, 0xFF));

    auto colorless = SharedPtr<ColorlessParam>::adopt(new ColorlessParam);
    // Without a colour interface set reports failure, whatever type the parameter claims to have.
    EXPECT_FALSE(RemoteParamColor::set(*colorless, 0xFF445566u, false));
}
