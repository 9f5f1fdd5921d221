/*
 * Exercises the boxed value classes, plus URLs and file types, mostly by writing an object to an
 * attribute list and reading it back. The shared path is roundTrip, which saves an object, creates
 * an empty one from the same metaclass and loads it, so a class must be creatable and its save and
 * load must agree. Other tests build attribute lists by hand to fix the stored format, or call
 * invokeMethod with a Message, as a script would. The registry lookups depend on the classes being
 * registered with the Kernel's class registry before the tests run.
 */
#include "framework/core/archives/attributes.h"
#include "framework/core/objects/boxed.h"
#include "framework/core/objects/boxeddatetime.h"
#include "framework/core/formatters/boxedformatter.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/metaclassregistry.h"
#include "framework/core/archives/storage.h"
#include "framework/core/files/url.h"
#include "framework/core/files/urlwithtitle.h"

#include <gtest/gtest.h>

using namespace Zyk;

namespace
{

// Saves into a fresh list and loads a new object of the same class from it.
template <class T>
SharedPtr<T> roundTrip(const T& original)
{
    Attributes tree;
    // EXPECT is used because the ASSERT macros return without a value and so can't stand in a
    // function that returns a pointer.
    EXPECT_TRUE(original.save(Storage(tree)));
    // The metaclass is asked at run time, so a subclass that reports its base's class comes back
    // as the base. adopt takes over the reference that creation hands out.
    auto loaded = SharedPtr<Object>::adopt(original.getMetaClass().createObject());
    EXPECT_TRUE(loaded && loaded->load(Storage(tree)));
    // This must take a reference of its own instead of adopting, since loaded gives up its
    // reference when the function returns.
    return SharedPtr<T>(static_cast<T*>(loaded.get()));
}

TEST(BoxedVariant, KeepsItsValueThroughSaveAndLoad)
{
    String text("take 3");
    Variant held(text);
    held.share();
    // One integer, one floating-point number and one string, so that each kind must keep both its
    // type and its value in the archive.
    const Variant values[] = {Variant(int64(-5)), Variant(2.5), held};
    for (const Variant& value : values)
    {
        auto loaded = roundTrip(Boxed::Variant(value));
        EXPECT_EQ(loaded->get(), value);
    }
    // An object held in the variant has to be archived as well. Its text is read through the outer
    // box, which shows that toString reaches the loaded inner object.
    auto inner = SharedPtr<Boxed::String>::adopt(new Boxed::String(String("inside")));
    Variant object;
    object.setObjectShared(static_cast<IObject*>(inner.get()));
    auto loaded = roundTrip(Boxed::Variant(object));
    String shown;
    ASSERT_TRUE(loaded->toString(shown, 0));
    EXPECT_EQ(shown, String("inside"));

    // The class is registered under the plain name "Variant", and a newly created box holds the
    // integer 0, not an empty value.
    auto created = SharedPtr<Object>::adopt(Kernel::instance().getClassRegistry().createObject("Variant"));
    ASSERT_TRUE(created);
    EXPECT_EQ(static_cast<Boxed::Variant*>(created.get())->get(), Variant(int32(0)));
}

TEST(BoxedVariant, EqualityCompareAndDisplayText)
{
    // Two separate objects with the same text, so comparing pointers alone would call them
    // different.
    auto a = SharedPtr<Boxed::String>::adopt(new Boxed::String(String("x")));
    auto b = SharedPtr<Boxed::String>::adopt(new Boxed::String(String("x")));
    Variant va, vb;
    va.setObject(static_cast<IObject*>(a.get()));
    vb.setObject(static_cast<IObject*>(b.get()));
    EXPECT_TRUE(Boxed::Variant(va).equals(Boxed::Variant(vb))) << "different objects whose equals accepts";
    EXPECT_EQ(Boxed::Variant(Variant(int32(3))).compare(Boxed::Variant(Variant(int32(2)))), 1);
    EXPECT_EQ(Boxed::Variant(Variant(int32(2))).compare(Boxed::Variant(Variant(int32(3)))), -1);
    EXPECT_EQ(Boxed::Variant(Variant(int32(2))).compare(Boxed::Variant(Variant(int32(2)))), 0);

    Boxed::VariantWithName named(Variant(int32(48000)), String("48 kHz"));
    String text;
    named.toString(text, 0);
    EXPECT_EQ(text, String("48 kHz"));
    // The named variant reports the class of the plain one, which matches the copy below: clone
    // keeps the value 48000 but drops the name "48 kHz".
    EXPECT_TRUE(named.isClass(Boxed::Variant::kClass));
    auto copy = SharedPtr<Object>::adopt(named.clone());
    copy->toString(text, 0);
    EXPECT_EQ(text, String("48000"));
    UnknownPtr<IBoxedVariant> boxed(static_cast<IObject*>(&named));
    ASSERT_TRUE(boxed);
    Variant out;
    // The interface hands out the value itself, not the display name.
    boxed->getVariant(out);
    EXPECT_EQ(out.asInt(), 48000);
}

TEST(BoxedString, OrderHashAndArchive)
{
    Boxed::String a(String("abc")), b(String("abd")), c(String("abc"));
    EXPECT_EQ(a.compare(b), -1);
    EXPECT_EQ(b.compare(a), 1);
    EXPECT_TRUE(a.equals(c));
    // Strings that are equal must give equal hashes for the same argument, or a hash lookup would
    // miss them.
    EXPECT_EQ(a.getHashCode(97), c.getHashCode(97));
    EXPECT_EQ(roundTrip(a)->get(), String("abc"));
    // A missing attribute is not an error for a string: load succeeds and replaces "old" with
    // empty text. The UID box below refuses the same case.
    Attributes empty;
    Boxed::String loaded(String("old"));
    EXPECT_TRUE(loaded.load(Storage(empty)));
    EXPECT_TRUE(loaded.get().isEmpty());
}

TEST(BoxedUID, ArchiveAndScriptEquals)
{
    UID uid(0x96314A11, 0x726A, 0x4D00, 0x82, 0xA9, 0xE7, 0x10, 0xC7, 0xDF, 0xF9, 0x28);
    Boxed::UID boxed(uid);
    EXPECT_EQ(roundTrip(boxed)->get(), uid);

    // Both malformed text and a missing attribute make load fail.
    Attributes bad;
    bad.setAttribute("uid", Variant(String("{not-a-uid}")), 0);
    Boxed::UID loaded;
    EXPECT_FALSE(loaded.load(Storage(bad)));
    Attributes none;
    EXPECT_FALSE(loaded.load(Storage(none)));

    // The first text is the same UID in lower case, so the match must not depend on the case of
    // the hex digits.
    String own("{96314a11-726a-4d00-82a9-e710c7dff928}"), malformed("{96314A11-726A}");
    Variant result;
    Message withText("equals", Variant(own));
    ASSERT_TRUE(boxed.invokeMethod(result, withText));
    EXPECT_EQ(result.asInt(), 1);
    // The return value says that the method was handled, and the answer is in result. Malformed
    // text therefore gives true with a result of 0.
    Message withBad("equals", Variant(malformed));
    ASSERT_TRUE(boxed.invokeMethod(result, withBad));
    EXPECT_EQ(result.asInt(), 0);
    Boxed::UID same(uid);
    Variant object;
    object.setObject(static_cast<IObject*>(&same));
    Message withObject("equals", object);
    ASSERT_TRUE(boxed.invokeMethod(result, withObject));
    EXPECT_EQ(result.asInt(), 1);
}

// Fills the fields without checking them, so impossible dates such as February 31 reach the code
// under test unchanged.
DateTime makeDate(int32 y, int32 mo, int32 d, int32 h = 0, int32 mi = 0, int32 s = 0, int32 ms = 0)
{
    DateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.millisecond = ms;
    return t;
}

TEST(BoxedDateTime, SecondsKeyArchiveAndScript)
{
    // The two times differ only in milliseconds, 11 against 999, and equals and compare work in
    // whole seconds.
    Boxed::DateTime a(makeDate(2012, 5, 17, 8, 9, 10, 11)), b(makeDate(2012, 5, 17, 8, 9, 10, 999));
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(a.compare(b), 0);
    constexpr int64 kDay = 86400;
    // The key counts every month as 31 days, so it orders dates but doesn't measure real time
    // spans. January 31 gives 31 + 31 = 62 and February 1 gives 62 + 1 = 63, one day apart;
    // February 31 likewise comes just before March 1.
    EXPECT_EQ(Boxed::DateTime::secondsKey(makeDate(1900, 2, 1)) -
                  Boxed::DateTime::secondsKey(makeDate(1900, 1, 31)),
              kDay);
    EXPECT_EQ(Boxed::DateTime::secondsKey(makeDate(1900, 3, 1)) -
                  Boxed::DateTime::secondsKey(makeDate(1900, 2, 31)),
              kDay);
    // A year counts as 12 * 31 = 372 days, and 403 is 372 + 31. For this date the sum is 706800 +
    // 32 - 403 = 706429 days.
    EXPECT_EQ(Boxed::DateTime::secondsKey(makeDate(1900, 1, 1)), (1900LL * 372 + 31 + 1 - 403) * kDay);

    Attributes tree;
    // Fixes the stored text form; the three digits after the point are milliseconds, so .011 reads
    // as 11.
    tree.setAttribute("time", Variant(String("2012/05/17 08:09:10.011")), 0);
    Boxed::DateTime loaded;
    ASSERT_TRUE(loaded.load(Storage(tree)));
    DateTime out;
    loaded.getDateTime(out);
    EXPECT_TRUE(out == makeDate(2012, 5, 17, 8, 9, 10, 11));
    auto again = roundTrip(loaded);
    again->getDateTime(out);
    // Checked separately because equals would not notice lost milliseconds.
    EXPECT_EQ(out.millisecond, 11);

    Variant value;
    ASSERT_TRUE(loaded.getProperty(value, "month"));
    EXPECT_EQ(value.asInt(), 5);
    ASSERT_TRUE(loaded.setProperty("ms", Variant(int32(250))));
    loaded.getDateTime(out);
    EXPECT_EQ(out.millisecond, 250);
    Message toSeconds("toSeconds");
    ASSERT_TRUE(loaded.invokeMethod(value, toSeconds));
    // out was read after the change to 250 ms, so both sides describe the same time.
    EXPECT_EQ(value.asInt64(), Boxed::DateTime::secondsKey(out));
}

// Prints integers as "n=<value>" and reads any text as 7.
class CountFormatter : public Formatter
{
public:
    // Replaces whatever the text held before.
    bool printString(String& text, const Variant& value) override
    {
        text = String("n=");
        text.appendIntValue(value.asInt64());
        return true;
    }
    // Ignores its input, so a result of 7 can only have come from this formatter.
    bool scanString(Variant& value, const String&) override
    {
        value = Variant(int32(7));
        return true;
    }
};

TEST(BoxedFormatter, PassesOnToTheHeldFormatter)
{
    auto counting = SharedPtr<CountFormatter>::adopt(new CountFormatter);
    Boxed::Formatter boxed(counting.get());
    Variant result;
    Message print("print", Variant(int32(3)));
    ASSERT_TRUE(boxed.invokeMethod(result, print));
    EXPECT_EQ(result.asString(), String("n=3"));
    String any("x");
    Message scan("scan", Variant(any));
    ASSERT_TRUE(boxed.invokeMethod(result, scan));
    EXPECT_EQ(result.asInt(), 7);

    Boxed::Formatter empty;
    // Without a held formatter, print still counts as handled and replaces the earlier 7 with
    // empty text.
    ASSERT_TRUE(empty.invokeMethod(result, print));
    EXPECT_TRUE(result.asString().isEmpty());
    EXPECT_EQ(Kernel::instance().getClassRegistry().findClass("Boxed::Formatter"), nullptr);
}

TEST(UrlStorage, UrlsAndFileTypesKeepTheirFields)
{
    Url url("file:///data/a.txt?k=v%20w", IUrl::kFile);
    auto loaded = roundTrip(url);
    EXPECT_TRUE(loaded->isEqualUrl(url, true));

    UrlWithTitle titled(Url("resource:///skins", IUrl::kFolder), String("Skins"));
    auto loadedTitled = roundTrip(titled);
    EXPECT_EQ(loadedTitled->getTitle(), String("Skins"));
    // The folder type has to survive along with the title, as the path alone has no trailing slash
    // to show it.
    EXPECT_EQ(loadedTitled->getType(), IUrl::kFolder);

    Boxed::FileType type(FileType("User Settings", "settings", "text/xml", 0x54584554));
    Attributes tree;
    ASSERT_TRUE(type.save(Storage(tree)));
    EXPECT_EQ(tree.countAttributes(), 4) << "macCreator 0 is not written";
    // The four attributes are the description, extension, MIME type and Mac type. The creator is
    // absent from the list, so it must read back as 0.
    Boxed::FileType back;
    ASSERT_TRUE(back.load(Storage(tree)));
    EXPECT_EQ(back.get().getDescription(), String("User Settings"));
    EXPECT_EQ(back.get().getMacType(), 0x54584554u);
    EXPECT_EQ(back.get().getMacCreator(), 0u);
}

} // namespace
