// Plug-in categories and classes as values: equality, text forms, ordering, attributes.
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "framework/module/pluginclass.h"
#include "platform/zyktext/cstring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Zyk;

namespace
{

// Sharing one ID lets the equality test vary name and category alone, and leaves the ordering test
// no difference in ID to sort by.
constexpr UIDBytes kSomeID{0x12345678, 0x9ABC, 0xDEF0, 1, 2, 3, 4, 5, 6, 7, 8};

// Returns UTF-8 in a std::string, so the checks compare contents and a failure prints readable
// text.
std::string textOf(const Object& object)
{
    String text;
    object.toString(text, 0);
    return text.toUtf8();
}

} // namespace

TEST(PlugInCategory, EqualByCategoryAndSubCategoryAndShownByFirstNonEmptyText)
{
    EXPECT_TRUE(PlugInCategory("Panel", "Mixers", "A").equals(PlugInCategory("Panel", "Mixers", "B")));
    // Case counts for equality, while in the ordering test below "FX" does not sort ahead of
    // "arrangers" as plain byte order would have it.
    EXPECT_FALSE(PlugInCategory("Panel", "Mixers", "A").equals(PlugInCategory("Panel", "mixers", "A")));
    EXPECT_EQ(textOf(PlugInCategory("Panel", "Mixers", "Title")), "Title");
    EXPECT_EQ(textOf(PlugInCategory("Panel", "Mixers", "")), "Mixers");
    EXPECT_EQ(textOf(PlugInCategory("Panel", "", "")), "Panel");
}

TEST(PlugInClass, EqualByClassIDAndShownByTitleElseName)
{
    PlugInClass a(kSomeID, "Name", "Cat");
    PlugInClass b(kSomeID, "Other", "Dog");
    EXPECT_TRUE(a.equals(b));
    // Name and category match those of a; the default ID alone makes the two unequal.
    EXPECT_FALSE(a.equals(PlugInClass(UIDBytes(), "Name", "Cat")));
    EXPECT_EQ(textOf(a), "Name");
    a.setTitle("Shown");
    EXPECT_EQ(textOf(a), "Shown");
}

TEST(PlugInClass, OrdersByCategoryThenFirstSubCategorySegmentThenText)
{
    auto make = [](const char* category, const char* subCategory, const char* name)
    {
        auto c = std::make_unique<PlugInClass>(kSomeID, name, category);
        c->setSubCategory(subCategory);
        return c;
    };
    std::vector<std::unique_ptr<PlugInClass>> classes;
    classes.push_back(make("fx", "effects/eq", "Zeta"));
    classes.push_back(make("FX", "amps", "Mid"));
    classes.push_back(make("fx", "effects/dyn", "Alpha"));
    classes.push_back(make("arrangers", "", "Late"));
    // The strict "< 0" makes equal elements answer false, as std::sort requires of its comparison;
    // only the pointers move, not the classes.
    std::sort(classes.begin(), classes.end(),
              [](const auto& a, const auto& b) { return a->compare(*b) < 0; });
    std::vector<std::string> names;
    for (const auto& c : classes)
        names.push_back(c->getName().toUtf8());
    // effects/eq and effects/dyn sort together, then by their text forms.
    EXPECT_EQ(names, (std::vector<std::string>{"Late", "Mid", "Alpha", "Zeta"}));
}

TEST(PlugInClass, SavesOnlyWhatIsSetAndLoadsItBack)
{
    auto attributes = SharedPtr<Attributes>::adopt(new Attributes);
    // The storage works on this same attribute list, so the checks can look straight at what save
    // wrote.
    Storage storage(*attributes);
    PlugInClass unnamed(UIDBytes(), "Name", "");
    ASSERT_TRUE(unnamed.save(storage));
    EXPECT_FALSE(attributes->contains(CString("classID")));
    EXPECT_FALSE(attributes->contains(CString("category")));
    EXPECT_TRUE(attributes->contains(CString("name")));

    // Emptied so that the count below covers the second save alone.
    attributes->removeAll();
    PlugInClass full(kSomeID, "Name", "Cat");
    full.setSubCategory("Sub");
    full.setTitle("not stored");
    ASSERT_TRUE(full.save(storage));
    // The four are the ID, name, category and sub-category that load brings back below; the title
    // adds none.
    EXPECT_EQ(attributes->countAttributes(), 4);
    PlugInClass loaded;
    ASSERT_TRUE(loaded.load(storage));
    // equals looks at the class ID only, so the texts need the checks that follow.
    EXPECT_TRUE(loaded.equals(full));
    EXPECT_EQ(loaded.getName().toUtf8(), "Name");
    EXPECT_EQ(loaded.getCategory().toUtf8(), "Cat");
    EXPECT_EQ(loaded.getSubCategory().toUtf8(), "Sub");
    EXPECT_TRUE(loaded.getTitle().isEmpty());
}
