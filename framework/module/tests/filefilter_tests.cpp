// The preset scanner's building blocks: a folder's file filter as read from its
// "filefilter.xml", the intrusive list of its folder views, and mount points.
#include "framework/core/objects/kernel.h"
#include "framework/core/objects/metaclassregistry.h"
#include "framework/module/presets/filefilter.h"
#include "framework/module/presets/linkable.h"
#include "framework/module/presets/mountpoint.h"
#include "framework/module/tests/presetfoldersupport.h"
#include "platform/zyksystem/zyksystem.h"

#include <fstream>

using namespace Zyk;
using namespace PresetTest;

namespace
{

// Goes through a real file, so the tests cover finding and parsing it as well as matching. A
// second call for the same folder replaces the earlier document.
SharedPtr<FileFilter> filterOf(const fs::path& folder, const std::string& document)
{
    fs::create_directories(folder);
    // The unnamed stream is destroyed at the semicolon, which flushes and closes the file before
    // forFolder reads it. A named stream could still hold the text in its buffer.
    std::ofstream(folder / FileFilter::kFileName) << document;
    return FileFilter::forFolder(urlOf(folder, IUrl::kFolder), GetFileSystem());
}

// A named element that sorts and compares by its name.
class NamedLink : public Linkable
{
public:
    explicit NamedLink(const char* name) : name(name) {}
    std::string name;
    // The cast is unchecked, so a list sorted through this may hold NamedLink elements only.
    int32 compare(const Object& other) const override
    {
        return name.compare(static_cast<const NamedLink&>(other).name);
    }
    bool equals(const Object& other) const override
    {
        // Unlike compare, this accepts any object: one of another class is unequal instead of
        // being misread.
        auto* link = dynamic_cast<const NamedLink*>(&other);
        return link && link->name == name;
    }
};

std::string namesOf(const LinkableList& list)
{
    std::string names;
    for (Linkable* element : list)
        names += static_cast<NamedLink*>(element)->name;
    return names;
}

// Follows the previous links from the tail. A wrong back link after an insertion or removal would
// not show in namesOf, which walks forward.
std::string namesBackwardOf(const LinkableList& list)
{
    std::string names;
    for (Linkable* element = list.getLast(); element; element = element->getPrevious())
        names += static_cast<NamedLink*>(element)->name;
    return names;
}

} // namespace

TEST(FileFilter, NamesMatchWholeWithoutCaseAndFolderItemsOnlyFolders)
{
    ASSERT_TRUE(Kernel::instance().isStarted() || Kernel::instance().initialize());
    const fs::path folder = fs::path(std::getenv("HOME")) / "filefilter" / "names";
    SharedPtr<FileFilter> filter = filterOf(folder, R"(<FileFilter>
  <FileFilter::FolderItem name="Backup"/>
  <FileFilter::FileItem name="old.preset"/>
</FileFilter>)");
    // Without this check a document that failed to load would still pass the rows that expect
    // true, since a filter without items excludes nothing.
    ASSERT_TRUE(filter->isLoaded());

    struct Case
    {
        const char* name;
        int32 type;
        bool matches; // taken by the scan
    };
    // "Backups" and "Back" show that neither a longer name nor a prefix matches. "Backup" as a
    // file and "old.preset" as a folder show that an item is tied to its own type.
    const Case cases[] = {
        {"Backup", IUrl::kFolder, false},    {"backup", IUrl::kFolder, false},
        {"BACKUP", IUrl::kFolder, false},    {"Backups", IUrl::kFolder, true},
        {"Back", IUrl::kFolder, true},       {"Backup", IUrl::kFile, true},
        {"old.preset", IUrl::kFile, false},  {"OLD.Preset", IUrl::kFile, false},
        {"old", IUrl::kFile, true},          {"old.preset.bak", IUrl::kFile, true},
        {"old.preset", IUrl::kFolder, true}, {"new.preset", IUrl::kFile, true},
    };
    for (const Case& row : cases)
    {
        // Built anew for each row because descend changes the url in place; a shared one would
        // grow by a name per row.
        Url url = urlOf(folder, IUrl::kFolder);
        url.descend(String(row.name), row.type);
        EXPECT_EQ(filter->matches(&url), row.matches)
            << row.name << (row.type == IUrl::kFolder ? " (folder)" : " (file)");
    }
    EXPECT_TRUE(filter->matches(nullptr));

    // A copy shares what the original read; a filter that read nothing excludes nothing.
    auto copy = SharedPtr<FileFilter>::adopt(static_cast<FileFilter*>(filter->clone()));
    // This folder is not created on disk: the filter decides from the url's name and type alone.
    Url backup = urlOf(folder / "backup", IUrl::kFolder);
    EXPECT_FALSE(copy->matches(&backup));
    EXPECT_TRUE(makeShared<FileFilter>()->matches(&backup));
    // A folder without a filter file still yields a filter object, so the result can be used
    // without a null check.
    EXPECT_TRUE(
        FileFilter::forFolder(urlOf(folder / "nothing", IUrl::kFolder), GetFileSystem())->matches(&backup));
}

TEST(FileFilter, AnItemAppliesByItsConditionWhichReadsEmpty)
{
    ASSERT_TRUE(Kernel::instance().isStarted() || Kernel::instance().initialize());
    const fs::path folder = fs::path(std::getenv("HOME")) / "filefilter" / "conditions";
    struct Case
    {
        const char* attributes; // of one folder item named Backup
        bool applies;
    };
    // The third and the last row differ only in the include text: the exclude alone switches the
    // item off, and with an include beside it the item applies again.
    const Case cases[] = {
        {"", true},
        {R"(key="os")", true},
        {R"(key="os" exclude="linux")", false}, // an exclude text alone: the condition is not it
        {R"(key="os" exclude="")", true},
        {R"(key="os" include="linux")", true}, // the condition differs from the include text
        {R"(key="os" include="linux" exclude="linux")", true},
    };
    for (const Case& row : cases)
    {
        SharedPtr<FileFilter> filter =
            filterOf(folder, std::string("<FileFilter><FileFilter::FolderItem name=\"Backup\" ") +
                                 row.attributes + "/></FileFilter>");
        Url backup = urlOf(folder / "Backup", IUrl::kFolder);
        // An item that applies excludes the folder, so the expected value is the opposite of
        // matches.
        EXPECT_EQ(!filter->matches(&backup), row.applies) << row.attributes;
    }
}

TEST(Linkable, AListTakesOnlyLinkablesKeepsThemInOrderAndOwnsThem)
{
    LinkableList list;
    // The order covers three kinds of insertion: C into the empty list, A before the head, B
    // between two elements.
    for (const char* name : {"C", "A", "B"})
        EXPECT_TRUE(list.insertSorted(new NamedLink(name)));
    EXPECT_EQ(namesOf(list), "ABC");
    EXPECT_EQ(namesBackwardOf(list), "CBA");
    ASSERT_TRUE(list.insertSorted(new NamedLink("B")));
    EXPECT_EQ(namesOf(list), "ABBC") << "after the elements it equals";
    // append ignores the sort order, so from here on the list is unsorted: ABBC becomes ABBCA. The
    // pointer is kept for the identity check below.
    auto* appended = new NamedLink("A");
    ASSERT_TRUE(list.append(appended));
    EXPECT_EQ(namesOf(list), "ABBCA");
    EXPECT_EQ(list.count(), 5);

    // The key is in no list. find and indexOf use equals and so reach the C at position 3, while
    // index looks for the very object and gives -1.
    NamedLink key("C");
    EXPECT_EQ(list.find(key), list.at(3));
    EXPECT_EQ(list.indexOf(key), 3);
    EXPECT_EQ(list.indexOf(NamedLink("A")), 0) << "the first equal one";
    EXPECT_EQ(list.index(appended), 4) << "by identity";
    EXPECT_EQ(list.index(&key), -1);
    EXPECT_EQ(list.at(5), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);

    // Foreign objects and elements of another list are refused and change nothing.
    auto foreign = makeShared<MountPoint>();
    EXPECT_FALSE(list.append(foreign.get()));
    EXPECT_FALSE(list.insertSorted(foreign.get()));
    EXPECT_FALSE(list.remove(foreign.get()));
    // An element carries its own links, so it can have one place in one list. Appending it again,
    // here or to another list, would overwrite the links that hold it.
    EXPECT_FALSE(list.append(list.at(1)));
    LinkableList other;
    EXPECT_FALSE(other.append(list.at(1)));
    EXPECT_FALSE(other.remove(list.at(1)));
    EXPECT_EQ(namesOf(list), "ABBCA");

    // A removed element is the caller's; the list releases the others when cleared.
    SharedPtr<Linkable> removed = list.remove(list.at(3));
    ASSERT_TRUE(removed);
    EXPECT_EQ(namesOf(list), "ABBA");
    EXPECT_EQ(namesBackwardOf(list), "ABBA");
    // Accepted now because the removal unlinked the element. append takes over the caller's
    // reference without adding one, so the pointer must let go afterwards or the element would be
    // released twice.
    EXPECT_TRUE(other.append(removed.get()));
    removed.detach(); // the other list's now
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.getFirst(), nullptr);
    // C outlives the clearing of the first list because it had moved to this one.
    EXPECT_EQ(namesOf(other), "C");
}

TEST(MountPoint, MadeByNameEqualByNameWithoutCase)
{
    ASSERT_TRUE(Kernel::instance().isStarted() || Kernel::instance().initialize());
    auto made = SharedPtr<Object>::adopt(Kernel::instance().getClassRegistry().createObject("MountPoint"));
    ASSERT_TRUE(made && made->isClass(MountPoint::kClass));
    auto& mount = static_cast<MountPoint&>(*made);
    EXPECT_TRUE(mount.getName().isEmpty());
    EXPECT_EQ(mount.getTarget(), nullptr);

    auto target = makeShared<Linkable>();
    // getTarget is compared by address below, so the same interface pointer has to serve for
    // setting and for comparing.
    IUnknown* targetUnknown = static_cast<IObject*>(target.get());
    mount.setName(String("Presets"));
    mount.setTarget(targetUnknown);
    MountPoint other;
    other.setName(String("PRESETS"));
    EXPECT_TRUE(mount.equals(other));
    // Mount points that are equal must hash alike; a hash that kept the case would break this for
    // "Presets" and "PRESETS".
    EXPECT_EQ(mount.getHashCode(97), other.getHashCode(97));
    other.setName(String("Preset"));
    EXPECT_FALSE(mount.equals(other));
    EXPECT_FALSE(mount.equals(*target)) << "only a mount point equals a mount point";

    auto copy = SharedPtr<MountPoint>::adopt(static_cast<MountPoint*>(mount.clone()));
    // Drops the test's reference to the original, so `mount`, which refers into it, must not be
    // used after this line.
    made = {};
    EXPECT_EQ(copy->getTarget(), targetUnknown) << "the copy holds its own reference";
}
