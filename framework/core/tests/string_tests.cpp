/*
 * Exercises the string, UID, Variant, warning, list and lock classes by building small values,
 * changing one and checking what the others still hold. Sharing and ownership show up as compared
 * object addresses, reference counts read through retain() and release(), or a flag set by a
 * destructor. The two helpers turn results into standard strings, which compare by content and
 * outlive their source. Recorded warnings are state outside any one test, so the warning test
 * clears them before it starts.
 */
#include "framework/core/objects/criticalsection.h"
#include "framework/core/objects/debug.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/uid.h"
#include "framework/core/text/stringlist.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"
#include "platform/zyktext/zyktext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace Zyk;

namespace
{

// Returns a copy of the UTF-16 units, so an expectation compares text and not pointers, and the
// result stays valid after the String changes.
std::u16string chars(const String& s)
{
    return s.getChars();
}

// An object that records its destruction, so a test sees who still holds it.
class DestructionProbe : public Object
{
public:
    // The bool must outlive the probe, because the destructor writes through this pointer.
    explicit DestructionProbe(bool* gone) : gone(gone) {}
    ~DestructionProbe() override { *gone = true; }

private:
    bool* gone;
};

std::string lastWarning()
{
    char buffer[8192];
    return DebugGetWarning(0, buffer, sizeof(buffer), nullptr) == kResultOk ? buffer : "<none>";
}

} // namespace

TEST(String, CopiesShareUntilOneChanges)
{
    String a("mixer");
    String b = a;
    // Equal object addresses prove that the two share; equal text alone would not.
    EXPECT_EQ(a.getTextObject(), b.getTextObject());
    b.append(" one");
    EXPECT_EQ(chars(a), u"mixer");
    EXPECT_EQ(chars(b), u"mixer one");
    EXPECT_NE(a.getTextObject(), b.getTextObject());

    // The only holder changes its text object in place.
    IString* before = b.getTextObject();
    // The calls chain on b itself: "mixer one" becomes "mixer one!", stays lower case, then gets
    // "x" in front.
    b.append("!").toLowercase().insert(0, String("x"));
    EXPECT_EQ(b.getTextObject(), before);
    EXPECT_EQ(chars(b), u"xmixer one!");

    // Every changing operation copies first.
    String source("  Gain  ");
    auto check = [&](auto change)
    {
        // Each operation starts from a fresh copy that shares with source. Only source is checked
        // afterwards, so an operation that wrote into the shared text would show as a changed "
        // Gain  ".
        String copy = source;
        change(copy);
        EXPECT_EQ(chars(source), u"  Gain  ");
    };
    check([](String& s) { s.trimWhitespace(); });
    check([](String& s) { s.remove(0, 2); });
    check([](String& s) { s.truncate(1); });
    check([](String& s) { s.toUppercase(); });
    check([](String& s) { s.capitalize(); });
    check([](String& s) { s.normalize(); });
    check([](String& s) { s.replace("Gain", "Pan"); });
    check([](String& s) { s.appendIntValue(5); });
    check([](String& s) { s.appendHexValue(5); });
    check([](String& s) { s.appendFloatValue(0.5); });
    check([](String& s) { s.appendFormat("%(1)", Variant(1)); });
    check([](String& s) { s.assign(u"x"); });
    check([](String& s) { s.appendCString(kEncodingUTF8, "\xC3\xA4"); });
}

TEST(String, ConstantsAndTheEmptyStringAreNeverChangedInPlace)
{
    String empty;
    EXPECT_EQ(empty.getTextObject(), GetEmptyString());
    // A default String refers to the one shared empty text. Appending in place would put "x" into
    // every other empty String.
    empty.append("x");
    EXPECT_TRUE(GetEmptyString()->isEmpty());

    String constant = String::constant("Native Classes");
    constant.append(" changed");
    // Asks for the constant again by its text, so a change made to a shared constant would come
    // back here.
    EXPECT_EQ(chars(String::constant("Native Classes")), u"Native Classes");
    // The cast selects the pointer type, as a bare nullptr doesn't say which one is meant.
    EXPECT_TRUE(String(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_TRUE(String(static_cast<IString*>(nullptr)).isEmpty());
}

TEST(String, SelfAppendAndMove)
{
    String s("ab");
    // Source and target are the same text here, so the source must be read as it was before the
    // change.
    s.append(s);
    EXPECT_EQ(chars(s), u"abab");
    // The whole old text goes in after the first character: "a" + "abab" + "bab" gives "aababbab".
    s.insert(1, s);
    EXPECT_EQ(chars(s), u"aababbab");
    String moved = std::move(s);
    EXPECT_EQ(chars(moved), u"aababbab");
    EXPECT_TRUE(s.isEmpty()); // NOLINT: a moved-from String is empty and usable
    s = moved;
    EXPECT_EQ(s, moved);
}

TEST(String, Utf8AndUtf16BeyondTheBasicPlane)
{
    String s = String::fromUTF8("ch\xF0\x9F\x8E\x9A\xC3\xA9");
    // Length counts UTF-16 units: two letters, a surrogate pair for U+1F39A, and one unit for the
    // accented letter make 5. The pair follows from 0x1F39A - 0x10000 = 0xF39A, whose upper bits
    // give 0xD83C and lower ten bits 0xDF9A.
    EXPECT_EQ(s.length(), 5);
    EXPECT_EQ(s.charAt(2), 0xD83C);
    EXPECT_EQ(s.charAt(3), 0xDF9A);
    MutableCString utf8(s, kEncodingUTF8);
    EXPECT_STREQ(utf8.str(), "ch\xF0\x9F\x8E\x9A\xC3\xA9");
    MutableCString ascii(s);
    // Without an encoding argument each UTF-16 unit outside ASCII becomes one "?", so the
    // surrogate pair gives two and the accented letter the third.
    EXPECT_STREQ(ascii.str(), "ch???");
    uchar16 units[8];
    // Eight units leave room for the five of the text and the terminating zero, which the
    // std::u16string constructor below relies on.
    EXPECT_TRUE(s.copyTo(units, 8));
    EXPECT_EQ(std::u16string(units), chars(s));
}

TEST(String, SearchCompareAndSubstrings)
{
    String path("line/ch1/Volume");
    EXPECT_EQ(path.index("/"), 4);
    EXPECT_EQ(path.lastIndex("/"), 8);
    EXPECT_EQ(path.index("volume"), -1);
    // Passing false ignores case; the default respects it, which is why the same search gave -1
    // above.
    EXPECT_EQ(path.index("volume", false), 9);
    EXPECT_EQ(path.compare("LINE/CH1/VOLUME", false), 0);
    EXPECT_NE(path.compare("LINE/CH1/VOLUME"), 0);
    EXPECT_EQ(chars(path.subString(5, 3)), u"ch1");
    // A start at or past the end gives an empty String, not an error.
    EXPECT_TRUE(path.subString(path.length()).isEmpty());
    EXPECT_TRUE(path.subString(99).isEmpty());

    auto tokens = path.tokenize("/");
    uchar16 delimiter = 0;
    int count = 0;
    while (!tokens->done())
    {
        // nextToken() hands over a reference that the caller must give back. The release comes
        // after the String has taken its own, so the text survives the exchange.
        String token(tokens->nextToken(delimiter));
        token.getTextObject()->release(); // String took its own reference
        ++count;
    }
    EXPECT_EQ(count, 3);
}

TEST(String, LineEnds)
{
    EXPECT_EQ(chars(String::getLineEnd(1)), u"\r\n");
    EXPECT_EQ(chars(String::getLineEnd(2)), u"\r");
    EXPECT_EQ(chars(String::getLineEnd(0)), u"\n");
    EXPECT_EQ(chars(String::getLineEnd(3)), u"\n");
    // Comparing addresses shows that the values 0 and 3 lead to the same String object, not just
    // to equal text.
    EXPECT_EQ(&String::getLineEnd(0), &String::getLineEnd(3));
}

TEST(String, Numbers)
{
    double d = 0;
    int64 i = 0;
    EXPECT_TRUE(String("2.5").getFloatValue(d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(String("-12").getIntValue(i));
    EXPECT_EQ(i, -12);
    EXPECT_FALSE(String("x").getIntValue(i));
    // A failed parse leaves the output as it was, so i still holds the -12 of the call before.
    EXPECT_EQ(i, -12);
    EXPECT_TRUE(String("1F").getHexValue(i));
    EXPECT_EQ(i, 31);

    String s("#");
    // The int32 -1 is sign-extended to 64 bits, hence sixteen F digits and not eight. The width 3
    // of the decimal counts the sign, so -5 is padded with one zero to "-05".
    s.appendHexValue(int32(-1), -1).append(" ").appendIntValue(int32(-5), 3);
    EXPECT_EQ(chars(s), u"#FFFFFFFFFFFFFFFF -05");

    Variant parts[4];
    // The result is the number of values read. Placeholders count from 1 and the array from 0, so
    // %(4) lands in parts[3].
    EXPECT_EQ(String("1.2.3.4").scanFormat("%(1).%(2).%(3).%(4)", parts, 4), 4);
    EXPECT_EQ(parts[3].asInt(), 4);

    String model("C32"); // a string Variant borrows its text
    Variant args[] = {Variant(3), Variant(model)};
    String message;
    // Placeholders choose arguments by number, not by order of appearance: %(2) takes the model
    // text and %(1) the 3.
    message.appendFormat("%(2) has %(1) scenes", args, 2);
    EXPECT_EQ(chars(message), u"C32 has 3 scenes");
}

TEST(CString, ComparesBytesAndTreatsNullAsEmpty)
{
    CString none;
    EXPECT_TRUE(none == "");
    EXPECT_TRUE(none == static_cast<const char*>(nullptr));
    EXPECT_TRUE(CString("changed") == "changed");
    EXPECT_FALSE(CString("changed") == "Changed");
    // With two char pointers EXPECT_EQ compares addresses, so both calls must return the same
    // stored text.
    EXPECT_EQ(CString::constant("destroyed").str(), GetConstantCString("destroyed"));
}

TEST(MutableCString, CopiesOnWriteAndAppends)
{
    MutableCString a("abc");
    MutableCString b = a;
    b.append("def");
    EXPECT_STREQ(a.str(), "abc");
    EXPECT_STREQ(b.str(), "abcdef");
    // The argument points at "def" inside b's own buffer. If append() has to move the buffer, it
    // must still read these characters correctly.
    b.append(b.str() + 3); // text out of its own buffer
    EXPECT_STREQ(b.str(), "abcdefdef");
    // The second argument is an upper limit: 2 takes "xy" out of "xyz", and 5 stops at the end of
    // the empty text. Null appends nothing.
    b.append("xyz", 2).append("", 5).append(nullptr);
    EXPECT_STREQ(b.str(), "abcdefdefxy");

    MutableCString literal(CString("literal"));
    // A string literal must not be written to, so the upper-case text needs memory of its own.
    literal.toUppercase();
    EXPECT_STREQ(literal.str(), "LITERAL");

    MutableCString mixed("a1-z\xE4");
    mixed.toUppercase();
    // Only ASCII letters change; the byte 0xE4 passes through untouched.
    EXPECT_STREQ(mixed.str(), "A1-Z\xE4");

    MutableCString cut("volume");
    // A negative length means no cut.
    cut.truncate(-1);
    EXPECT_STREQ(cut.str(), "volume");
    cut.truncate(3);
    EXPECT_STREQ(cut.str(), "vol");
    EXPECT_STREQ(cut.subString(1).str(), "ol");
    EXPECT_STREQ(cut.subString(3).str(), "");
    EXPECT_STREQ(cut.subString(4).str(), "");
    // A count that runs past the end is limited to what is left, and a start at or past the end
    // gives empty text.
    EXPECT_STREQ(cut.subString(1, 50).str(), "ol");
    cut.empty();
    EXPECT_TRUE(cut.isEmpty());
}

TEST(MutableCString, AppendFormatKeepsAtMost4095Characters)
{
    MutableCString text;
    text.appendFormat("%s=%d", "gain", 3);
    EXPECT_STREQ(text.str(), "gain=3");
    std::string longText(5000, 'x');
    MutableCString cut;
    cut.appendFormat("%s", longText.c_str());
    EXPECT_EQ(cut.length(), 4095);
}

TEST(UID, TextFormsRoundTrip)
{
    const char* braced = "{96314A11-726A-4D00-82A9-E710C7DFF928}";
    UID uid;
    ASSERT_TRUE(uid.fromCString(braced, UID::kBraced));
    // The first three groups are read as numbers; the remaining sixteen digits are eight single
    // bytes in text order, so "82A9" becomes 0x82, 0xA9.
    EXPECT_EQ(uid, UID(0x96314A11, 0x726A, 0x4D00, 0x82, 0xA9, 0xE7, 0x10, 0xC7, 0xDF, 0xF9, 0x28));
    MutableCString text;
    uid.toCString(text, UID::kBraced);
    EXPECT_STREQ(text.str(), braced);
    // The variable still holds the braced form, so this also shows that toCString() replaces the
    // text and doesn't append.
    uid.toCString(text, UID::kPlain);
    EXPECT_STREQ(text.str(), "96314A11726A4D0082A9E710C7DFF928");

    UID plain;
    // Lower-case digits are accepted and give the same value.
    ASSERT_TRUE(plain.fromCString("96314a11726a4d0082a9e710c7dff928", UID::kPlain));
    EXPECT_EQ(plain, uid);
    String asString;
    uid.toString(asString);
    UID back;
    EXPECT_TRUE(back.fromString(asString));
    EXPECT_EQ(back, uid);
    // Equal UIDs must hash equally, or a lookup by hash would miss them.
    EXPECT_EQ(back.hash(), uid.hash());
}

TEST(UID, RejectedTextLeavesTheValueUnchanged)
{
    const UID original(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    // In order: null, empty, one digit too few, a missing hyphen, missing braces, a letter that
    // isn't hexadecimal, and nine digits in the first group.
    const char* bad[] = {nullptr,
                         "",
                         "{96314A11-726A-4D00-82A9-E710C7DFF92}",
                         "{96314A11-726A-4D00-82A9E710C7DFF928}",
                         "96314A11-726A-4D00-82A9-E710C7DFF928",
                         "{96314A1G-726A-4D00-82A9-E710C7DFF928}",
                         "{FFFFFFFFF-726A-4D00-82A9-E710C7DFF928}"};
    for (const char* text : bad)
    {
        // A new copy for each text keeps a partly written value from carrying over into the next
        // round.
        UID uid = original;
        EXPECT_FALSE(uid.fromCString(text, UID::kBraced)) << (text ? text : "null");
        EXPECT_EQ(uid, original);
    }
    UID uid = original;
    // The text is well formed but in the other form; fromCString() doesn't detect the form by
    // itself.
    EXPECT_FALSE(uid.fromCString("{96314A11-726A-4D00-82A9-E710C7DFF928}", UID::kPlain));
}

TEST(UID, FreshTextsDiffer)
{
    String a = UID::createString();
    String b = UID::createString();
    EXPECT_NE(a, b);
    // 32 digits, 4 hyphens and 2 braces make 38.
    EXPECT_EQ(a.length(), 38);
    UID parsed;
    EXPECT_TRUE(parsed.fromString(a));
    EXPECT_FALSE(parsed.isNull());
}

TEST(Variant, TypesReadersAndTextForms)
{
    EXPECT_EQ(Variant(2.9).asInt(), 2);
    EXPECT_EQ(Variant(-2.9).asInt(), -2);
    // A double too large for the integer is held at the maximum.
    EXPECT_EQ(Variant(1e300).asInt64(), INT64_MAX);
    // Narrowing an int64 keeps the low 32 bits, so 0x100000005 gives 5, unlike the limit applied
    // to a double above.
    EXPECT_EQ(Variant(int64(0x100000005)).asInt(), 5);
    // The readers don't parse or format: a string read as a number gives 0, and a number read as a
    // string gives empty text. toString() is the one that converts.
    EXPECT_EQ(Variant(String("12")).asInt(), 0);
    EXPECT_EQ(Variant(3).asDouble(), 3.0);
    EXPECT_EQ(Variant(1.5f).getType(), Variant::kFloat);
    Variant flag;
    // There is no separate type tag for this: a bool is stored as the integer 1.
    flag.assignBool(true);
    EXPECT_EQ(flag.getType(), Variant::kInt);
    EXPECT_EQ(flag.asInt(), 1);
    EXPECT_TRUE(Variant(7).asString().isEmpty());

    auto text = [](const Variant& v)
    {
        // Starting from "old" shows that toString() replaces the text, even for an empty Variant,
        // where it still reports success.
        String s("old");
        EXPECT_TRUE(v.toString(s));
        return chars(s);
    };
    EXPECT_EQ(text(Variant(int64(-42))), u"-42");
    EXPECT_EQ(text(Variant(0.25)), u"0.25");
    EXPECT_EQ(text(Variant(String("x"))), u"x");
    EXPECT_EQ(text(Variant()), u"");
    Variant object;
    // The object is itself a text, yet stored through setObject() it prints as an object and not
    // by its content.
    object.setObject(GetEmptyString());
    EXPECT_EQ(text(object), u"[OBJECT]");
}

TEST(Variant, EqualityAndOrderingTable)
{
    // Strings are kept alive by the table: a Variant borrows the text of a String.
    const String ten("10"), a("a"), b("b");
    struct Row
    {
        const char* what;
        Variant left, right;
        bool equal, less, greater;
    };
    const Row rows[] = {
        {"two empties", Variant(), Variant(), true, false, false},
        {"empty against int 0: tags differ", Variant(), Variant(0), false, false, false},
        {"int 1 against float 1.0: order equal, not equal", Variant(1), Variant(1.0), false, false, false},
        {"int 2 against string 10: both as strings", Variant(2), Variant(ten), false, true, false},
        {"strings case-sensitively", Variant(b), Variant(a), false, false, true},
        {"equal strings", Variant(a), Variant(a), true, false, false},
        {"ints signed", Variant(-1), Variant(1), false, true, false},
        {"float against int", Variant(0.5), Variant(1), false, true, false},
        {"int 64 values", Variant(int64(1) << 40), Variant(int64(1) << 40), true, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.left == row.right, row.equal);
        EXPECT_EQ(row.left < row.right, row.less);
        EXPECT_EQ(row.left > row.right, row.greater);
        // Swapping the sides must mirror the order, so sorting doesn't depend on which operand
        // comes first.
        EXPECT_EQ(row.right < row.left, row.greater);
    }
}

TEST(Variant, OwnershipFollowsTheSharedBit)
{
    auto object = SharedPtr<StringList>::adopt(new StringList);
    // Reads the reference count through retain(), which returns the raised number; the extra
    // reference is given back and subtracted. Adopting the new object left it at 1.
    auto count = [&]
    {
        int32 n = object->retain();
        object->release();
        return n - 1;
    };
    {
        Variant borrowed;
        borrowed.setObject(static_cast<IObject*>(object.get()));
        // Copying keeps the mode: a copy of a borrowing Variant borrows too, so the count stays at
        // 1.
        Variant copy = borrowed;
        EXPECT_FALSE(copy.isShared());
        EXPECT_EQ(count(), 1);
    }
    EXPECT_EQ(count(), 1);
    {
        Variant held;
        held.setObjectShared(static_cast<IObject*>(object.get()));
        EXPECT_EQ(count(), 2);
        Variant copy(held);
        EXPECT_TRUE(copy.isShared());
        EXPECT_EQ(count(), 3);
        // Both sides already hold the same object, so one reference is gained and one given up,
        // and the count must stay at 3.
        copy = held; // self-consistent reassignment
        EXPECT_EQ(count(), 3);
        held.clear();
        EXPECT_EQ(held.type, 0);
        EXPECT_EQ(count(), 2);
    }
    EXPECT_EQ(count(), 1);
}

TEST(Variant, HeldTextOutlivesTheStringItCameFrom)
{
    Variant fromNamed;
    {
        String source("Scene 1");
        source.append(" (copy)");
        fromNamed = Variant::held(source);
    }
    // The temporary String is gone at the end of this statement, so only the Variant's own
    // reference keeps the text.
    const Variant fromTemporary = Variant::held(String("Scene 2"));
    const Variant* values[] = {&fromNamed, &fromTemporary};
    for (const Variant* value : values)
    {
        EXPECT_EQ(value->getType(), Variant::kString);
        EXPECT_TRUE(value->isShared());
    }
    EXPECT_EQ(chars(fromNamed.asString()), u"Scene 1 (copy)");
    EXPECT_EQ(chars(fromTemporary.asString()), u"Scene 2");
}

TEST(Variant, HeldObjectKeepsItAliveBorrowedObjectDoesNot)
{
    bool gone = false;
    auto object = makeShared<DestructionProbe>(&gone);
    Variant held = Variant::heldObject(static_cast<IObject*>(object.get()));
    EXPECT_TRUE(held.isShared());
    object.reset();
    EXPECT_FALSE(gone); // the Variant's reference keeps it
    held.clear();
    EXPECT_TRUE(gone);

    // The first probe has set the flag, so it must be lowered before the second one uses it.
    gone = false;
    object = makeShared<DestructionProbe>(&gone);
    {
        const Variant borrowed = Variant::borrowedObject(static_cast<IObject*>(object.get()));
        const Variant copy = borrowed;
        EXPECT_EQ(borrowed.getObject(), static_cast<IObject*>(object.get()));
        EXPECT_FALSE(borrowed.isShared());
        EXPECT_FALSE(copy.isShared());
        // From here both Variants carry a pointer to a destroyed object; nothing may call through
        // it.
        object.reset();
        EXPECT_TRUE(gone); // neither value held it, and clearing them releases nothing
    }
}

TEST(Variant, ParseHoldsStrings)
{
    Variant v;
    v.parse("42");
    EXPECT_EQ(v.getType(), Variant::kInt);
    v.parse("4.5");
    EXPECT_EQ(v.getType(), Variant::kFloat);
    {
        String source("Scene 1");
        // Text that is no number is kept as a string, and the Variant takes a reference because
        // source ends with this block.
        v.parse(source);
    }
    EXPECT_EQ(v.getType(), Variant::kString);
    EXPECT_TRUE(v.isShared());
    EXPECT_EQ(chars(v.asString()), u"Scene 1"); // still alive after its String went
}

TEST(DebugWarning, WritesAndReportsTheTrimmedText)
{
    DebugClearWarnings();
    testing::internal::CaptureStderr();
    debugWarning("level %d too high\n\n", 3);
    std::string printed = testing::internal::GetCapturedStderr();
#ifdef NDEBUG
    // A release build keeps debug output off the terminal unless asked for; the record below
    // keeps the warning either way.
    if (!std::getenv("ZYK_DEBUG_OUTPUT"))
    {
        EXPECT_EQ(printed, "");
    }
#else
    // The terminal gets the prefix and the line ends, while the recorded text has neither.
    EXPECT_NE(printed.find("### Warning: level 3 too high\n\n"), std::string::npos);
#endif
    EXPECT_EQ(lastWarning(), "level 3 too high");
    const void* module = nullptr;
    char buffer[64];
    ASSERT_EQ(DebugGetWarning(0, buffer, sizeof(buffer), &module), kResultOk);
    EXPECT_EQ(module, Kernel::getModuleReference());

    std::string longText(5000, 'w');
    // The capture only keeps the long line off the terminal; it has to be ended before the next
    // one can start.
    testing::internal::CaptureStderr();
    debugWarning("%s", longText.c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(lastWarning().size(), 4095u);
}

TEST(StringList, AddAtAndClone)
{
    auto list = SharedPtr<StringList>::adopt(new StringList);
    list->add("one");
    list->add("two");
    EXPECT_EQ(chars(list->at(1)), u"two");
    // An index outside the list, negative or too large, gives an empty String.
    EXPECT_TRUE(list->at(2).isEmpty());
    EXPECT_TRUE(list->at(-1).isEmpty());
    auto copy = SharedPtr<Object>::adopt(list->clone());
    auto* copied = static_cast<StringList*>(copy.get());
    copied->add("three");
    // The clone has its own entries, so adding to it leaves the original at 2.
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(copied->count(), 3);
    EXPECT_TRUE(copy->isClass(StringList::kClass));
}

TEST(CriticalSection, CopiesHoldNoLock)
{
    CriticalSection lock;
    EXPECT_TRUE(lock.hasPrimitive());
    // A copy gets no lock of its own and doesn't share the original's, so entering it protects
    // nothing.
    CriticalSection copy(lock);
    EXPECT_FALSE(copy.hasPrimitive());
    copy.enter(); // does nothing
    copy.leave();

    long counter = 0;
    auto work = [&]
    {
        for (int i = 0; i < 10000; ++i)
        {
            // The guard holds the lock for one increment and frees it at the end of each round.
            // Without it the two threads could lose updates and end below 2 * 10000.
            CriticalSection::Lock guard(lock);
            ++counter;
        }
    };
    // Both threads reach lock and counter by reference, so they must be joined before these locals
    // go out of scope.
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}
