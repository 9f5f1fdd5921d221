/*
 * Covers the text library from its reference-counted text objects up to the tables and hashes
 * built beside them. Small helpers make a text, decode or encode it, and reach its number
 * interface, so that most tests compare plain standard strings. Reference counts are observed
 * through the values retain and release answer; the same counts decide whether a holder may change
 * a text in place, a rule several tests check from different sides. The number and variant tests
 * check the various parsing routes against fixed values or against each other.
 */
#include "platform/base/sharedptr.h"
#include "platform/base/variantdata.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/imutablecstring.h"
#include "platform/zyktext/istring.h"
#include "platform/zyktext/recenttexts.h"
#include "platform/zyktext/sharedname.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/zyktext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Zyk;

namespace
{

using Text = SharedPtr<IString>;

// An id the text object must not recognise.
constexpr UIDBytes kUnknownInterface{0x12345678, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

Text make(const char16_t* text)
{
    // The length -1 makes CreateString look for the terminator itself.
    return Text::adopt(CreateString(text, -1));
}

// Decodes by appending to an empty text. The append is expected to succeed even for malformed
// bytes, which turn into replacement characters.
Text fromUtf8(const char* text)
{
    Text s = make(u"");
    EXPECT_EQ(s->appendCString(kEncodingUTF8, text, -1), kResultOk);
    return s;
}

// A null pointer gets a visible marker, so it cannot pass for an empty text in a comparison. The
// copy ends at the first zero unit.
std::u16string chars(const IString* s)
{
    return s ? std::u16string(s->getText()) : std::u16string(u"<null>");
}

// The buffer holds 255 bytes and a terminator, and a text cut to fit would fail the check. The
// result ends at the first zero byte, so this suits byte encodings and not UTF-16.
std::string encoded(const IString& s, uint32 encoding)
{
    char buffer[256];
    EXPECT_EQ(s.toCString(encoding, buffer, sizeof(buffer)), kResultOk);
    return buffer;
}

// Gives another interface of the same object: what is appended through it appears in s. The query
// adds a reference, which the result adopts, so the text stays alive even when s was a temporary.
SharedPtr<INumberFormat> numbers(const Text& s)
{
    void* out = nullptr;
    EXPECT_EQ(s->queryInterface(INumberFormat::iid, &out), kResultOk);
    return SharedPtr<INumberFormat>::adopt(static_cast<INumberFormat*>(out));
}

} // namespace

TEST(TextObject, RetainAnswersTheNewCountAndTheLastReleaseFrees)
{
    IString* s = CreateString(u"abc", -1);
    EXPECT_EQ(s->retain(), 2);
    EXPECT_EQ(s->release(), 1);
    void* same = nullptr;
    ASSERT_EQ(s->queryInterface(IUnknown::iid, &same), kResultOk);
    EXPECT_EQ(same, static_cast<void*>(s));
    // The answer 1 shows that the successful query had taken a reference of its own, raising the
    // count from 1 to 2.
    EXPECT_EQ(s->release(), 1);
    // Starts as something other than null, so the check below can tell that a refused query
    // cleared it. The refusal takes no reference, which is why the last release answers 0.
    void* other = &other;
    EXPECT_EQ(s->queryInterface(kUnknownInterface, &other), kNoInterface);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(s->release(), 0); // freed; ASan reports any later use
}

TEST(TextObject, SharedObjectsNeverReportASoleHolder)
{
    // Holders copy on write unless retain answers 2; the shared objects must never answer it.
    IString* empty = GetEmptyString();
    EXPECT_GT(empty->retain(), 2);
    empty->release();
    EXPECT_TRUE(empty->isEmpty());

    IString* constant = GetConstantString("Native Classes");
    // The second argument has equal characters at another address, so the lookup must go by
    // content.
    EXPECT_EQ(constant, GetConstantString(std::string("Native Classes").c_str()));
    EXPECT_NE(constant, GetConstantString("Native"));
    EXPECT_GT(constant->retain(), 2);
    constant->release();
    EXPECT_EQ(chars(constant), u"Native Classes");
    EXPECT_EQ(GetConstantString(nullptr), empty);

    // The kept copy may not be the caller's memory, which can change or vanish while the constant
    // is still in use.
    std::string copy = "changed";
    const char* interned = GetConstantCString(copy.c_str());
    EXPECT_EQ(interned, GetConstantCString("changed"));
    EXPECT_NE(interned, copy.c_str());
    EXPECT_STREQ(interned, "changed");
}

// An append changes a text in place only while its holder is the sole one; a text held by
// another holder, or one of the shared texts, is copied first and the other holder sees no change.
TEST(TextObject, AppendWritesInPlaceOnlyForTheSoleHolder)
{
    String sole("ab");
    sole.append("c"); // the first append may leave the shared empty or constant text
    // From here on the text belongs to this holder alone, so the next append must leave the
    // object's address as it is.
    const IString* own = sole.getTextObject();
    sole.append("d");
    EXPECT_EQ(sole.getTextObject(), own);

    // The copy shares the object, which gives it two holders. Appending e must therefore move sole
    // to a new object and leave abcd behind.
    String other = sole;
    sole.append("e");
    EXPECT_NE(sole.getTextObject(), other.getTextObject());
    EXPECT_TRUE(sole == String("abcde"));
    EXPECT_TRUE(other == String("abcd"));

    String constant = String::constant("Native");
    constant.append("!");
    EXPECT_TRUE(String::constant("Native") == String("Native"));
    EXPECT_TRUE(constant == String("Native!"));

    // The byte strings follow the same rule: both names share abc until the append, which changes
    // only the second.
    MutableCString first("ab");
    first.append("c");
    MutableCString second = first;
    second.append("d");
    EXPECT_STREQ(first.str(), "abc");
    EXPECT_STREQ(second.str(), "abcd");
}

// Appends of every short length, into room already there and past it, give the same text as
// std::u16string; so does an append of the text's own characters.
TEST(TextObject, AppendsOfEveryLengthMatchTheStandardString)
{
    // Forty appends of up to ten characters reach 400, passing through many states of free room. A
    // count of 0 must change nothing.
    const std::u16string piece = u"0123456789";
    for (std::size_t count = 0; count <= piece.size(); ++count)
    {
        String text;
        std::u16string expected;
        for (int i = 0; i < 40; ++i)
        {
            text.append(piece.data(), int32(count));
            expected.append(piece.data(), count);
        }
        EXPECT_EQ(std::u16string(text.getChars()), expected) << count;
        EXPECT_EQ(text.length(), int32(expected.size())) << count;

        const std::u16string head = expected.substr(0, std::min<std::size_t>(count, expected.size()));
        // The source lies inside the text's own buffer. If the append needs a larger buffer, the
        // characters must still be readable after the move.
        text.append(text.getChars(), int32(count));
        expected += head;
        EXPECT_EQ(std::u16string(text.getChars()), expected) << count;
    }
}

// Text from 7-bit bytes widens as it stands; a byte beyond ASCII anywhere, in the eight-byte
// steps or in the tail, sends the whole text through the decoder (Latin-1).
TEST(TextObject, AsciiConstructionFindsAByteBeyondAsciiAtEveryPosition)
{
    // Its 27 bytes make three steps of eight and a tail of three, so moving one byte through it
    // reaches each place in both parts.
    const std::string plain = "line/ch1/eq/band4/frequency";
    EXPECT_EQ(std::u16string(String(plain.c_str()).getChars()), u"line/ch1/eq/band4/frequency");
    EXPECT_TRUE(String("").isEmpty());
    EXPECT_TRUE(String(static_cast<const char*>(nullptr)).isEmpty());
    for (std::size_t at = 0; at < plain.size(); ++at)
    {
        std::string bytes = plain;
        // In Latin-1 a byte's value is its code point, so E9 becomes U+00E9 and the other letters
        // stay as they are.
        bytes[at] = '\xE9';
        std::u16string expected(plain.begin(), plain.end());
        expected[at] = u'\u00E9';
        EXPECT_EQ(std::u16string(String(bytes.c_str()).getChars()), expected) << at;
    }
}

TEST(TextObject, Utf8RoundTripIncludesCharactersBeyondTheBasicPlane)
{
    // The e after ß is written as \x65 because a plain e would be read as one more digit of the
    // \x9F escape.
    const char* utf8 = "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xF0\x9F\x8E\x9A"; // Grüße € 🎚
    Text s = fromUtf8(utf8);
    EXPECT_EQ(chars(s.get()), u"Gr\u00FC\u00DFe \u20AC \U0001F39A");
    EXPECT_EQ(s->getLength(), 10); // the fader knob takes two code units
    EXPECT_EQ(encoded(*s, kEncodingUTF8), utf8);
}

TEST(TextObject, MalformedUtf8BecomesReplacementCharacters)
{
    // The expected texts hold one replacement for each rejected byte: three for the encoded
    // surrogate, two for the cut euro sign, four for the value past the end of Unicode.
    struct Case
    {
        const char* bytes;
        std::u16string expected;
    } cases[] = {
        {"a\xC0\xAF"
         "b",
         u"a\uFFFD\uFFFDb"},                               // overlong slash
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"x\xE2\x82", u"x\uFFFD\uFFFD"},                   // cut at the end
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chars(fromUtf8(c.bytes).get()), c.expected) << c.bytes;
    // A lone surrogate in the text is written as U+FFFD.
    Text lone = make(u"a");
    // The first half of a pair with nothing after it. It is appended as a bare unit, and the text
    // keeps it; the replacement happens on encoding.
    const char16_t high = 0xD83C;
    lone->appendChars(&high, 1);
    EXPECT_EQ(encoded(*lone, kEncodingUTF8), "a\xEF\xBF\xBD");
}

// ASCII is widened a run at a time: each run keeps its place beside the characters around it,
// and text appended to a text follows what it held.
TEST(TextObject, Utf8AsciiRunsKeepTheirPlaceAmongOtherCharacters)
{
    // ASCII stands before, between and after longer sequences, and the last row is long enough for
    // several steps in a row.
    struct Case
    {
        const char* bytes;
        std::u16string expected;
    } cases[] = {
        {"abc\xC3\xA9"
         "def",
         u"abc\u00E9def"},
        {"\xE2\x82\xAC"
         "12",
         u"\u20AC12"},
        {"a\xF0\x9F\x8E\x9A"
         "b\xFF"
         "c",
         u"a\U0001F39Ab\uFFFDc"},
        {"only ascii, longer than a word or two", u"only ascii, longer than a word or two"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(chars(fromUtf8(c.bytes).get()), c.expected) << c.bytes;
        // Starting from a text that is not empty shows that decoding writes behind what is there
        // and does not count its positions from zero.
        Text held = make(u"\u00FC:");
        ASSERT_EQ(held->appendCString(kEncodingUTF8, c.bytes, -1), kResultOk);
        EXPECT_EQ(chars(held.get()), u"\u00FC:" + c.expected) << c.bytes;
    }
}

TEST(TextObject, EightBitEncodings)
{
    Text s = make(u"A\u00E9\u4E2D");
    // For both encodings the two characters beyond ASCII come out as one question mark each.
    EXPECT_EQ(encoded(*s, kEncodingASCII), "A??");
    EXPECT_EQ(encoded(*s, kEncodingShiftJIS), "A??");

    char wide[16];
    ASSERT_EQ(make(u"A\u00E9")->toCString(kEncodingUTF16BE, wide, sizeof(wide)), kResultOk);
    // Six bytes are compared: two characters of two bytes and a two-byte terminator. A single zero
    // byte could not end UTF-16.
    EXPECT_EQ(std::memcmp(wide, "\0A\0\xE9\0\0", 6), 0);
    ASSERT_EQ(make(u"A\u00E9")->toCString(kEncodingUTF16LE, wide, sizeof(wide)), kResultOk);
    EXPECT_EQ(std::memcmp(wide, "A\0\xE9\0\0\0", 6), 0);

    Text back = make(u"");
    // With length -1 the end is a zero unit. The zero byte inside the first character must not be
    // taken for it.
    back->appendCString(kEncodingUTF16LE, "A\0\xE9\0\0\0", -1);
    EXPECT_EQ(chars(back.get()), u"A\u00E9");
    // An encoding code the library does not know is reported and not replaced by a guess.
    EXPECT_EQ(back->appendCString(FourCC("XXXX"), "a", 1), kResultFalse);
}

TEST(TextObject, CopyOutIsCutToTheBufferAndAlwaysTerminated)
{
    Text s = fromUtf8("\xE2\x82\xAC\xE2\x82\xAC"); // two euro signs, three bytes each
    // Room for one euro sign and the terminator, four bytes in all. The second sign would need
    // seven, and the one byte left over stays unused.
    char small[5];
    EXPECT_EQ(s->toCString(kEncodingUTF8, small, sizeof(small)), kResultFalse);
    EXPECT_STREQ(small, "\xE2\x82\xAC"); // never half a character
    uchar16 units[2];
    // The size counts units, not bytes, and includes the terminator: two units hold one character.
    EXPECT_EQ(s->copyTo(units, 2), kResultFalse);
    EXPECT_EQ(units[0], u'\u20AC');
    EXPECT_EQ(units[1], 0);
    // The text has two characters, so index 2 is the first one past the end. Positions outside the
    // text answer 0.
    EXPECT_EQ(s->getCharAt(2), 0);
    EXPECT_EQ(s->getCharAt(-1), 0);
}

TEST(TextObject, CompareAndFind)
{
    Text a = make(u"Mixer Übersicht");
    // M has a smaller code than m, which gives -1. Ignoring case has to cover Ü as well for the
    // next line to give 0.
    EXPECT_EQ(a->compare(*make(u"mixer übersicht"), 0), -1);
    EXPECT_EQ(a->compare(*make(u"mixer übersicht"), IString::kIgnoreCase), 0);
    EXPECT_EQ(make(u"b")->compare(*make(u"a"), 0), 1);

    Text hay = make(u"line/ch1/line");
    EXPECT_EQ(hay->find(*make(u"line"), 0), 0);
    // A reverse search looks for the last match, but the position it answers is still counted from
    // the start.
    EXPECT_EQ(hay->find(*make(u"line"), IString::kReverse), 9);
    EXPECT_EQ(hay->find(*make(u"CH1"), 0), -1);
    EXPECT_EQ(hay->find(*make(u"CH1"), IString::kIgnoreCase), 5);
    EXPECT_EQ(hay->find(*make(u"xyz"), IString::kReverse), -1);
}

TEST(TextObject, SubStringBounds)
{
    Text s = make(u"volume");
    // A count of -1 means up to the end, and a count that is too large is cut to what is there.
    EXPECT_EQ(chars(Text::adopt(s->subString(3, -1)).get()), u"ume");
    // A start equal to the length is valid and gives an empty text; one further, or below zero,
    // gives null.
    EXPECT_EQ(chars(Text::adopt(s->subString(6, -1)).get()), u"");
    EXPECT_EQ(chars(Text::adopt(s->subString(2, 100)).get()), u"lume");
    EXPECT_EQ(s->subString(7, 1), nullptr);
    EXPECT_EQ(s->subString(-1, 1), nullptr);
}

TEST(TextObject, Tokenize)
{
    // Writes each token as its text, a bar and the delimiter that ended it. Nothing follows the
    // bar when the token ran to the end of the text.
    auto tokens = [](const char16_t* text, const char16_t* delimiters, int32 flags)
    {
        std::vector<std::u16string> out;
        // The text and the delimiters are temporaries released at the end of this statement, so
        // the tokenizer must keep what it needs of them.
        auto tokenizer = SharedPtr<IStringTokenizer>::adopt(make(text)->tokenize(*make(delimiters), flags));
        uchar16 delimiter = 0;
        while (!tokenizer->done())
        {
            Text token = Text::adopt(tokenizer->nextToken(delimiter));
            out.push_back(chars(token.get()) + u"|" + (delimiter ? std::u16string(1, delimiter) : u""));
        }
        EXPECT_EQ(tokenizer->nextToken(delimiter), nullptr);
        return out;
    };
    using V = std::vector<std::u16string>;
    // Without the flag the leading, doubled and final slashes give no tokens of their own; with
    // it, the gap between two slashes counts as an empty token.
    EXPECT_EQ(tokens(u"/a//b/", u"/", 0), (V{u"a|/", u"b|/"}));
    EXPECT_EQ(tokens(u"a//b", u"/", IStringTokenizer::kKeepEmptyTokens), (V{u"a|/", u"|/", u"b|"}));
    // Every character of the second text is a delimiter by itself, and the output tells which one
    // was met.
    EXPECT_EQ(tokens(u"x=1&y=2;z", u"&;=", 0), (V{u"x|=", u"1|&", u"y|=", u"2|;", u"z|"}));
    EXPECT_EQ(tokens(u"", u"/", 0), V{});
}

TEST(TextObject, Editing)
{
    Text s = make(u"  Kanal\t\n");
    s->trimWhitespace();
    EXPECT_EQ(chars(s.get()), u"Kanal");
    s->insert(0, *make(u"Ein "));
    // An insert past the end is refused and leaves the text as it was, as the later comparisons
    // depend on.
    EXPECT_EQ(s->insert(100, *make(u"x")), kResultFalse);
    // Takes two characters from position 1: "Ein Kanal" loses "in" and keeps the blank.
    s->remove(1, 2);
    EXPECT_EQ(chars(s.get()), u"E Kanal");
    s->truncate(3);
    EXPECT_EQ(chars(s.get()), u"E K");
    EXPECT_EQ(s->truncate(-1), kResultFalse);
    // Cutting to more than the length is no error and adds nothing.
    s->truncate(10);
    EXPECT_EQ(chars(s.get()), u"E K");

    Text cased = make(u"\u00C4RGER \u0394\u0416 x");
    cased->toLowercase();
    EXPECT_EQ(chars(cased.get()), u"\u00E4rger \u03B4\u0436 x");
    // Raises the first letter alone; the Greek and Cyrillic words after it stay lower case.
    cased->capitalize();
    EXPECT_EQ(chars(cased.get()), u"\u00C4rger \u03B4\u0436 x");

    Text r = make(u"Gain gain GAIN");
    r->replace(*make(u"gain"), *make(u"Level"), 0);
    EXPECT_EQ(chars(r.get()), u"Gain Level GAIN");
    // Ignoring case, the first and last words match and the Level put in before does not. Both
    // matches are replaced by the one call.
    r->replace(*make(u"gain"), *make(u"x"), IString::kIgnoreCase);
    EXPECT_EQ(chars(r.get()), u"x Level x");
    // An empty search text would match at every position, so it is refused.
    EXPECT_EQ(r->replace(*make(u""), *make(u"x"), 0), kResultFalse);
}

TEST(TextObject, NormalizeComposesAndDecomposes)
{
    // The second word carries two combining marks, which must join the letter one after the other
    // to give the single character U+01D5, and come apart again in the same order.
    Text s = make(u"Cafe\u0301 U\u0308\u0304");
    s->normalize(0);
    EXPECT_EQ(chars(s.get()), u"Caf\u00E9 \u01D5");
    s->normalize(1);
    EXPECT_EQ(chars(s.get()), u"Cafe\u0301 U\u0308\u0304");
}

TEST(TextObject, CloneIsIndependent)
{
    Text a = make(u"abc");
    Text b = Text::adopt(a->clone());
    b->appendChars(u"d", 1);
    EXPECT_EQ(chars(a.get()), u"abc");
    EXPECT_EQ(chars(b.get()), u"abcd");
}

TEST(NumberFormat, Parsing)
{
    // Integers count as floats too, but not the reverse. Blanks around a number are accepted,
    // while a comma, trailing letters and the word inf are not. The last row is one more than the
    // largest int64, so it can be read only as a float.
    struct Case
    {
        const char16_t* text;
        bool isInt;
        int64 integer;
        bool isFloat;
        double number;
    } cases[] = {
        {u"42", true, 42, true, 42.0},
        {u" -7 ", true, -7, true, -7.0},
        {u"+3", true, 3, true, 3.0},
        {u"1.5", false, 0, true, 1.5},
        {u"-2.5e3", false, 0, true, -2500.0},
        {u"1,5", false, 0, false, 0},
        {u"", false, 0, false, 0},
        {u"12abc", false, 0, false, 0},
        {u"inf", false, 0, false, 0},
        {u"9223372036854775808", false, 0, true, 9223372036854775808.0},
    };
    for (const auto& c : cases)
    {
        auto format = numbers(make(c.text));
        // The value 99 must survive a failed call: the output is written on success alone.
        int64 integer = 99;
        double number = 99;
        EXPECT_EQ(format->getIntValue(integer) == kResultOk, c.isInt) << std::string(c.text, c.text + 3);
        EXPECT_EQ(integer, c.isInt ? c.integer : 99);
        EXPECT_EQ(format->getFloatValue(number) == kResultOk, c.isFloat);
        EXPECT_EQ(number, c.isFloat ? c.number : 99);
    }
    int64 hex = 0;
    EXPECT_EQ(numbers(make(u"ff"))->getHexValue(hex), kResultOk);
    EXPECT_EQ(hex, 255);
    // Sixteen digits fill all 64 bits, which reads as -1 in a signed integer; seventeen do not fit
    // and are refused. The 0x in front is optional.
    EXPECT_EQ(numbers(make(u"0xFFFFFFFFFFFFFFFF"))->getHexValue(hex), kResultOk);
    EXPECT_EQ(hex, -1);
    EXPECT_EQ(numbers(make(u"1FFFFFFFFFFFFFFFF"))->getHexValue(hex), kResultFalse);
    EXPECT_EQ(numbers(make(u"fg"))->getHexValue(hex), kResultFalse);
}

TEST(NumberFormat, Formatting)
{
    Text s = make(u"");
    auto format = numbers(s);
    // The width 5 counts the sign, giving -0042, and the next call adds 00FF for width 4.
    format->appendIntValue(-42, 5);
    format->appendHexValue(255, 4);
    // Widening the 32-bit -1 to 64 bits copies its sign, so sixteen F digits are written and not
    // eight.
    format->appendHexValue(int64(int32(-1)), -1);
    s->appendChars(u" ", 1);
    // A precision of -1 writes no more digits than needed: 0.1 here and plain 1 further down. A
    // precision of 2 rounds two thirds to 0.67.
    format->appendFloatValue(0.1, -1);
    s->appendChars(u" ", 1);
    format->appendFloatValue(2.0 / 3.0, 2);
    s->appendChars(u" ", 1);
    format->appendFloatValue(1.0, -1);
    EXPECT_EQ(chars(s.get()), u"-004200FFFFFFFFFFFFFFFFFF 0.1 0.67 1");
}

// The C locale's decimal comma must never reach the numbers of the text library.
TEST(NumberFormat, IgnoresTheCLocale)
{
    // Machines without a German locale get one made into the test's home, once.
    std::string dir = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/locale";
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!german)
    {
        // LOCPATH tells glibc where to look for locales, so this second try finds the one an
        // earlier run left in the folder.
        setenv("LOCPATH", dir.c_str(), 1);
        german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    }
    if (!german)
    {
        std::string command =
            "mkdir -p " + dir + " && localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 2>/dev/null";
        if (std::system(command.c_str()) == 0)
        {
            setenv("LOCPATH", dir.c_str(), 1);
            german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
        }
    }
    if (!german)
        GTEST_SKIP() << "no German locale can be made here";
    // Without a decimal comma in force the checks below would pass whatever the library did.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    Text s = make(u"");
    numbers(s)->appendFloatValue(1.25, 2);
    EXPECT_EQ(chars(s.get()), u"1.25");
    double value = 0;
    EXPECT_EQ(numbers(make(u"3.5"))->getFloatValue(value), kResultOk);
    EXPECT_EQ(value, 3.5);
    EXPECT_EQ(numbers(make(u"3,5"))->getFloatValue(value), kResultFalse);
    // The locale belongs to the whole process. Later tests use strtod for their expected values
    // and need the decimal point back.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(NumberFormat, AppendFormatExpandsNumberedPlaceholders)
{
    // The types are set without the shared flag, so these values hold no references and need no
    // clearing.
    VariantData args[4];
    args[0].type = VariantData::kInt;
    args[0].lValue = 7;
    args[1].type = VariantData::kFloat;
    args[1].fValue = 0.5;
    args[2].type = VariantData::kString;
    args[2].string = GetConstantString("C32");
    args[3].type = VariantData::kObject;
    args[3].object = GetEmptyString();

    Text s = make(u">");
    // Placeholders count from 1, so %(3) is args[2]. An object prints as a fixed word. Numbers
    // outside 1 to 4 and the unfinished %( are copied as they stand.
    numbers(s)->appendFormat(*make(u"%(3): %(1) of %(2) %(4) %(5) %(0) %("), args, 4);
    EXPECT_EQ(chars(s.get()), u">C32: 7 of 0.5 [OBJECT] %(5) %(0) %(");

    // The format may be the text itself.
    Text self = make(u"%(1)-");
    // The format grows while it is being read. It has to be expanded as it was before the call,
    // giving 7- once behind the old text.
    numbers(self)->appendFormat(*self, args, 1);
    EXPECT_EQ(chars(self.get()), u"%(1)-7-");
}

TEST(NumberFormat, ScanFormatReadsValuesBetweenLiterals)
{
    VariantData args[4];
    EXPECT_EQ(numbers(make(u"1.12.0.345"))->scanFormat(*make(u"%(1).%(2).%(3).%(4)"), args, 4), 4);
    EXPECT_EQ(args[0].getType(), VariantData::kInt);
    EXPECT_EQ(args[1].lValue, 12);
    EXPECT_EQ(args[3].lValue, 345);

    VariantData named[2];
    // The first value runs up to the literal blank and v, so it is C32, which is no number and
    // stays a text; 2.5 behind the literal becomes a float.
    EXPECT_EQ(numbers(make(u"C32 v2.5"))->scanFormat(*make(u"%(1) v%(2)"), named, 2), 2);
    ASSERT_EQ(named[0].getType(), VariantData::kString);
    EXPECT_TRUE(named[0].isShared());
    EXPECT_EQ(chars(named[0].string), u"C32");
    EXPECT_EQ(named[1].getType(), VariantData::kFloat);
    EXPECT_EQ(named[1].fValue, 2.5);
    // A scanned text is a new object held by the variant, and this gives its reference back.
    ClearVariantData(named[0]);

    VariantData none[1];
    // The literal x does not match at the first character, so nothing is read.
    EXPECT_EQ(numbers(make(u"abc"))->scanFormat(*make(u"x%(1)"), none, 1), 0);
    EXPECT_EQ(numbers(make(u"1.2"))->scanFormat(*make(u"%(1).%(2)"), none, 1), 2); // counts what it read
}

TEST(ParseVariantString, DecidesBetweenIntegerFloatAndText)
{
    // Unlike the number interface, this parse does not skip blanks: the text with a leading blank
    // stays a string.
    struct Case
    {
        const char16_t* text;
        uint16 type;
    } cases[] = {
        {u"12", VariantData::kInt},    {u"-3", VariantData::kInt},       {u"2.5", VariantData::kFloat},
        {u"1e3", VariantData::kFloat}, {u"abc", VariantData::kString},   {u" 1", VariantData::kString},
        {u"", VariantData::kString},   {u"1.2.3", VariantData::kString}, {u"nan", VariantData::kString},
    };
    for (const auto& c : cases)
    {
        Text text = make(c.text);
        VariantData value;
        EXPECT_EQ(ParseVariantString(value, text.get()), kResultOk);
        EXPECT_EQ(value.getType(), c.type);
        // A string result points at the caller's own text without a reference, so that text must
        // outlive the value.
        EXPECT_FALSE(value.isShared());
        if (c.type == VariantData::kString)
        {
            EXPECT_EQ(value.string, text.get());
        }
    }
}

// The UTF-8 form reads every text as the UTF-16 form does; a text becomes a string it holds.
TEST(ParseVariantString, Utf8BytesReadAsTheirUtf16Text)
{
    // Besides ordinary numbers, the rows hold doubled signs, values too large for an integer or a
    // double, and a superscript two, a digit by look but not an ASCII one.
    const char* const cases[] = {"12",       "-3",        "+7",  "+-7",   "2.5",
                                 "1e3",      "-.5e-2",    "abc", " 1",    "",
                                 "1.2.3",    "nan",       "inf", "1e400", "99999999999999999999",
                                 "\xC3\xA9", "1\xC2\xB2", "."};
    for (const char* utf8 : cases)
    {
        SCOPED_TRACE(utf8);
        String text = String::fromUTF8(utf8);
        VariantData expected;
        ASSERT_EQ(ParseVariantString(expected, text.getTextObject()), kResultOk);
        // Alike with and without a table of recent texts.
        RecentTexts texts;
        // The null entry selects the call without a table, so both forms go through the same
        // checks.
        for (RecentTexts* shared : {static_cast<RecentTexts*>(nullptr), &texts})
        {
            VariantData value;
            const int32 length = int32(std::strlen(utf8));
            ASSERT_EQ(shared ? ParseVariantUtf8(value, utf8, length, *shared)
                             : ParseVariantUtf8(value, utf8, length),
                      kResultOk);
            ASSERT_EQ(value.getType(), expected.getType());
            if (value.getType() == VariantData::kInt)
                EXPECT_EQ(value.lValue, expected.lValue);
            else if (value.getType() == VariantData::kFloat)
                EXPECT_EQ(value.fValue, expected.fValue);
            else
            {
                // Raw bytes offer no text object to point at, so the value holds one itself and
                // must be cleared. The expected value above only borrows its text.
                EXPECT_TRUE(value.isShared());
                EXPECT_EQ(String(value.string), text);
            }
            ClearVariantData(value);
        }
    }
}

// Short numbers take a quicker path than the general conversion; they must read exactly as it
// reads them: the same kind, the same integer and the same (correctly rounded) double, with
// the edges of the short form on both sides.
TEST(ParseVariantString, ShortNumbersReadAsTheGeneralConversionReadsThem)
{
    struct Case
    {
        const char* utf8;
        uint16 type;
    };
    // Rows come in pairs around each limit: fifteen digits and sixteen, the largest int64 and the
    // next number, short fractions and ones with more places. The last rows look like numbers but
    // lack a digit, repeat a sign or a point, or end in a blank.
    const Case cases[] = {
        {"0", VariantData::kInt},
        {"-0", VariantData::kInt},
        {"007", VariantData::kInt},
        {"+5", VariantData::kInt},
        {"123456789012345", VariantData::kInt},       // fifteen digits
        {"-999999999999999", VariantData::kInt},      //
        {"1234567890123456", VariantData::kInt},      // sixteen: the general path
        {"9223372036854775807", VariantData::kInt},   // the largest integer
        {"9223372036854775808", VariantData::kFloat}, // beyond it
        {"5.", VariantData::kFloat},
        {".5", VariantData::kFloat},
        {"-.5", VariantData::kFloat},
        {"-0.0", VariantData::kFloat},
        {"0.1", VariantData::kFloat},
        {"-12.125", VariantData::kFloat},
        {"0.30000000000000004", VariantData::kFloat}, // seventeen digits: the general path
        {"1234567.89012345", VariantData::kFloat},
        {"0.00000000000001", VariantData::kFloat},
        {"0.000000000000001", VariantData::kFloat},
        {"0.0000000000000001", VariantData::kFloat},
        {"1e3", VariantData::kFloat},
        {"-", VariantData::kString},
        {".", VariantData::kString},
        {"-.", VariantData::kString},
        {"5-", VariantData::kString},
        {"1..2", VariantData::kString},
        {"--5", VariantData::kString},
        {"+-5", VariantData::kString},
        {"1 ", VariantData::kString},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        VariantData value;
        ASSERT_EQ(ParseVariantUtf8(value, c.utf8, int32(std::strlen(c.utf8))), kResultOk);
        ASSERT_EQ(value.getType(), c.type);
        // Base 10 is given outright, so 007 is read as seven and not by an octal rule.
        if (c.type == VariantData::kInt)
            EXPECT_EQ(value.lValue, std::strtoll(c.utf8, nullptr, 10));
        else if (c.type == VariantData::kFloat)
        {
            const double expected = std::strtod(c.utf8, nullptr); // the C locale's point
            EXPECT_EQ(std::memcmp(&value.fValue, &expected, sizeof expected), 0)
                << value.fValue << " != " << expected; // bit for bit: -0.0 stays negative
        }
        ClearVariantData(value);
    }
}

// A text met again is kept and equal bytes then share it, a bounded number of times; texts met
// once in between do not take its place (and go to a holder alone); other bytes get their own
// text; a holder that changes a shared text changes only its copy.
TEST(RecentTexts, EqualTextsShareOneObjectAndChangesStayWithTheirHolder)
{
    RecentTexts texts;
    const std::string label = "Kick & snare";
    EXPECT_EQ(String(texts.textFor(label.data(), label.size())), String::fromUTF8(label.c_str()));
    // This is the second meeting, when the table keeps the text. The pointer is borrowed: the test
    // does not release it, and the table's reference keeps it valid.
    IString* first = texts.textFor(label.data(), label.size());
    // Two hundred names, each met once, must not push out the kept label.
    for (int i = 0; i < 200; ++i)
    {
        const std::string name = "Node " + std::to_string(i);
        EXPECT_EQ(String(texts.textFor(name.data(), name.size())), String::fromUTF8(name.c_str()));
    }
    const std::string again = label; // equal bytes elsewhere
    EXPECT_EQ(texts.textFor(again.data(), again.size()), first);
    // A holder's own reference: the kept text shared, a text met once handed over alone.
    EXPECT_EQ(texts.heldTextFor(again.data(), again.size()).get(), first);
    const std::string single = "Met once";
    // This form returns a counted reference, while textFor lends a plain pointer.
    const SharedPtr<IString> alone = texts.heldTextFor(single.data(), single.size());
    EXPECT_EQ(String(alone.get()), String(u"Met once"));
    EXPECT_EQ(alone->retain(), 2); // the caller's was the only reference
    alone->release();
    EXPECT_EQ(String(first), String::fromUTF8(label.c_str()));

    struct Case
    {
        const char* utf8;
        const char16_t* text;
    };
    // Near misses of the label: one letter changed at the same length, and one blank added. The
    // empty text and one beyond ASCII join them.
    const Case others[] = {{"Kick X snare", u"Kick X snare"},
                           {"", u""},
                           {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
                           {"Kick & snare ", u"Kick & snare "}};
    for (const Case& other : others)
    {
        SCOPED_TRACE(other.utf8);
        EXPECT_EQ(String(texts.textFor(other.utf8, std::strlen(other.utf8))), String(other.text));
        // Second meeting of these bytes, so the object given now must be the one given next time.
        IString* kept = texts.textFor(other.utf8, std::strlen(other.utf8));
        EXPECT_EQ(String(kept), String(other.text));
        EXPECT_EQ(texts.textFor(other.utf8, std::strlen(other.utf8)), kept);
    }

    // A holder's change copies first.
    String held(texts.textFor(label.data(), label.size()));
    // The table holds the same object, so the append has to copy. The next lookup must find the
    // label without the exclamation mark.
    held.append(String(u"!"));
    EXPECT_EQ(String(texts.textFor(label.data(), label.size())), String::fromUTF8(label.c_str()));

    // Lent often enough, an equal text gets a new object, so no count grows without bound.
    String kept(texts.textFor(label.data(), label.size()));
    // kept holds a reference to this object for the whole loop, so its address cannot be reused
    // and a different pointer really means a different object.
    IString* before = kept.getTextObject();
    bool renewed = false;
    // Stops at the first new object; 5000 is merely a ceiling that lets the test fail instead of
    // running on.
    for (int i = 0; i < 5000 && !renewed; ++i)
        renewed = texts.textFor(label.data(), label.size()) != before;
    EXPECT_TRUE(renewed);
    EXPECT_EQ(kept, String::fromUTF8(label.c_str()));
}

TEST(ParseVariantString, ReleasesTheHeldPreviousValue)
{
    Text held = make(u"held");
    VariantData value;
    // The shared flag says that the value owns a reference, which the retain below supplies. The
    // parse must release it before storing the integer.
    value.type = VariantData::kString | VariantData::kShared;
    value.string = held.get();
    held->retain();
    ParseVariantString(value, make(u"5").get());
    EXPECT_EQ(value.getType(), VariantData::kInt);
    // The count was 2 with the variant's share and fell to 1 in the parse, so this retain answers
    // 2. An answer of 3 would mean a leaked reference.
    EXPECT_EQ(held->retain(), 2); // back to the test's own reference
    held->release();
}

TEST(MutableCString, ResizeCloneAndCounts)
{
    auto buffer = SharedPtr<IMutableCString>::adopt(CreateMutableCString("abc"));
    EXPECT_STREQ(buffer->getText(), "abc");
    EXPECT_EQ(buffer->retain(), 2);
    buffer->release();
    // Growing keeps the old three bytes and terminates the text at the new length: the copy below
    // fills positions 3 to 5 without writing a zero itself.
    ASSERT_TRUE(buffer->resize(6));
    std::memcpy(buffer->getText() + 3, "def", 3);
    EXPECT_STREQ(buffer->getText(), "abcdef");
    // Shrinking keeps the front and moves the terminator to position 2.
    ASSERT_TRUE(buffer->resize(2));
    EXPECT_STREQ(buffer->getText(), "ab");
    EXPECT_FALSE(buffer->resize(-1));

    auto copy = SharedPtr<IMutableCString>::adopt(buffer->clone());
    copy->getText()[0] = 'X';
    EXPECT_STREQ(buffer->getText(), "ab");
    EXPECT_STREQ(copy->getText(), "Xb");
    EXPECT_STREQ(SharedPtr<IMutableCString>::adopt(CreateMutableCString(nullptr))->getText(), "");
}

// A repeated name has one copy in the process, reached from any thread: every lookup of its
// bytes gives the same text, which a holder copies before changing it. Names the table does not
// take (too long, empty, with a zero byte) give an empty result.
TEST(CString, SharedNamesAreOneCopyForTheProcessAndChangesCopyFirst)
{
    const CString volume = SharedName("volume", 6);
    ASSERT_FALSE(volume.isEmpty());
    EXPECT_STREQ(volume.str(), "volume");
    // The name is given by its length and is not terminated after six bytes, so the lookup may not
    // read on into the rest.
    const std::string elsewhere = "volumeAndMore";
    EXPECT_EQ(SharedName(elsewhere.data(), 6).str(), volume.str());

    MutableCString changed(volume);
    EXPECT_EQ(changed.str(), volume.str()); // shared, not copied
    changed.append("2");
    EXPECT_STREQ(changed.str(), "volume2");
    EXPECT_STREQ(volume.str(), "volume");
    EXPECT_STREQ(SharedName("volume", 6).str(), "volume");

    // One byte over the limit: 65 is refused and 64 still taken.
    const std::string tooLong(65, 'n');
    EXPECT_TRUE(SharedName(tooLong.data(), int32(tooLong.size())).isEmpty());
    EXPECT_FALSE(SharedName(tooLong.data(), 64).isEmpty());
    EXPECT_TRUE(SharedName("", 0).isEmpty());
    EXPECT_TRUE(SharedName("a\0b", 3).isEmpty());

    // Threads looking up the same names at once agree on each name's one copy.
    constexpr int kThreads = 4;
    constexpr int kNames = 300;
    // Sized in full before any thread starts. Each thread writes its own row, so no lock is needed
    // and no vector is resized meanwhile.
    std::vector<std::vector<const char*>> seen(kThreads, std::vector<const char*>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&seen, t]
            {
                for (int i = 0; i < kNames; ++i)
                {
                    const std::string name = "shared name " + std::to_string(i);
                    // The returned object dies with this statement and the pointer is kept, which
                    // works only because the shared copy outlives its holders.
                    seen[size_t(t)][size_t(i)] = SharedName(name.data(), int32(name.size())).str();
                }
            });
    // The results are read after all threads have been joined, so the comparison cannot race with
    // the writes.
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kNames; ++i)
    {
        const std::string name = "shared name " + std::to_string(i);
        for (int t = 0; t < kThreads; ++t)
        {
            EXPECT_EQ(seen[size_t(t)][size_t(i)], seen[0][size_t(i)]) << name;
            // An empty text would mean that the table did not take the name, which is allowed
            // here; the pointers must agree all the same.
            if (*seen[size_t(t)][size_t(i)])
                EXPECT_EQ(seen[size_t(t)][size_t(i)], name);
        }
    }
}

TEST(Allocation, CoreAllocatorIsLibcs)
{
    void* block = core_malloc(16);
    ASSERT_NE(block, nullptr);
    // The block may move, so the old pointer is replaced by the answer.
    block = core_realloc(block, 64);
    ASSERT_NE(block, nullptr);
    std::free(block); // the same heap as libc
    core_free(nullptr);
}

TEST(HashCString, StableAndSpread)
{
    // Equal characters at two addresses must hash alike, so the pointer itself may not enter the
    // result.
    EXPECT_EQ(HashCString("Object"), HashCString(std::string("Object").c_str()));
    EXPECT_NE(HashCString("ObjectList"), HashCString("ObjectArray"));
    EXPECT_EQ(HashCString(nullptr), HashCString(""));
    // Every byte counts, the first and the last, whatever the length (the last word is read
    // overlapping the one before it).
    for (std::size_t length = 1; length <= 24; ++length)
    {
        // Lengths 1 to 24 include texts shorter than a word, whole words and uneven tails. At
        // length 1 the first and last byte are the same one.
        const std::string text(length, 'x');
        std::string first = text, last = text;
        first.front() = 'y';
        last.back() = 'y';
        EXPECT_NE(HashCString(text.c_str()), HashCString(first.c_str())) << length;
        EXPECT_NE(HashCString(text.c_str()), HashCString(last.c_str())) << length;
    }
}

TEST(HashBytes, IsHashCStringOverKnownLengthsAndSeesEveryByte)
{
    // Both functions must agree because a name may be hashed with its length known in one place
    // and terminated in another.
    for (const char* text : {"", "a", "Object", "line/ch1/eq/band4/frequency"})
        EXPECT_EQ(HashBytes(text, std::strlen(text)), HashCString(text)) << text;
    EXPECT_EQ(HashBytes(nullptr, 0), HashCString(""));
    // Bytes past a zero byte count, as UTF-16 text has them in every other byte.
    const char16_t text[] = u"ch1/volume";
    // Differs in its last unit alone. The sizes subtract 2 to leave out the terminator, so 20
    // bytes are hashed; a hash that ended at the first zero byte would not reach the difference.
    const char16_t other[] = u"ch1/volumf";
    EXPECT_NE(HashBytes(text, sizeof(text) - 2), HashBytes(other, sizeof(other) - 2));
    // Subtracting 4 drops the last letter as well: 18 bytes against 20 must give another hash.
    EXPECT_NE(HashBytes(text, sizeof(text) - 2), HashBytes(text, sizeof(text) - 4));
}
