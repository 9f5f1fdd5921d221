/*
 * Checks the URL filters directly and through their interfaces. The plain filter must take
 * whatever it is given, while the file type filter is run through a table of URLs and settings and
 * then filled through its collector interface. Each filter is adopted into a shared pointer, which
 * releases it when the scope ends.
 */
#include "platform/zyktext/string.h"
#include "framework/core/files/url.h"
#include "framework/module/urlfilter.h"

#include <gtest/gtest.h>

using namespace Zyk;

namespace
{

// Only the extension varies between types, so a differing match can come from nothing else.
FileType typeWithExtension(const char* extension)
{
    return FileType(String("Audio"), String(extension), String("audio/x-test"));
}

} // namespace

TEST(UrlFilter, PlainFilterAcceptsEverything)
{
    auto filter = SharedPtr<UrlFilter>::adopt(new UrlFilter);
    Url file(String("file:///tmp/a.txt"), IUrl::kFile);
    EXPECT_TRUE(filter->matches(&file));
    EXPECT_TRUE(filter->matches(nullptr));
}

TEST(FileTypeFilter, AcceptsFoldersAndCollectedTypesIgnoringCase)
{
    struct Case
    {
        const char* url;
        int32 type;
        bool acceptFolders;
        bool withWav;
        bool expected;
    };
    // "a.aiff" fails although "aif" is collected, because extensions must agree as a whole; "wav"
    // without a dot is a name, not an extension. The folder "music.wav" is refused despite its
    // ending.
    const Case cases[] = {
        {"file:///music/A.WAV", IUrl::kFile, true, true, true},
        {"file:///music/a.wav", IUrl::kFile, true, true, true},
        {"file:///music/a.aiff", IUrl::kFile, true, true, false},
        {"file:///music/wav", IUrl::kFile, true, true, false},
        {"file:///music/A.WAV", IUrl::kFile, true, false, false},
        {"file:///music", IUrl::kFolder, true, false, true},
        {"file:///music", IUrl::kFolder, false, true, false},
        {"file:///music.wav", IUrl::kFolder, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        // A new filter for each row, so collected types do not carry over.
        auto filter = SharedPtr<FileTypeFilter>::adopt(new FileTypeFilter);
        filter->setAcceptFolders(c.acceptFolders);
        if (c.withWav)
        {
            EXPECT_TRUE(filter->addFileType(typeWithExtension("aif")));
            EXPECT_TRUE(filter->addFileType(typeWithExtension("wav")));
        }
        Url url(String(c.url), c.type);
        EXPECT_EQ(filter->matches(&url), c.expected);
    }
}

TEST(FileTypeFilter, CollectsThroughItsInterfaceWithoutDroppingDuplicates)
{
    auto filter = SharedPtr<FileTypeFilter>::adopt(new FileTypeFilter);
    // The cast picks one of the filter's several interface bases as the starting point for the
    // query.
    UnknownPtr<IFileTypeCollector> collector(static_cast<IUrlFilter*>(filter.get()));
    ASSERT_TRUE(collector);
    UnknownPtr<IUrlFilter> asFilter(static_cast<IUrlFilter*>(filter.get()));
    EXPECT_TRUE(asFilter);
    collector->addFileType(typeWithExtension("wav"));
    collector->addFileType(typeWithExtension("WAV"));
    // Matching treats "wav" and "WAV" as equal, yet both stay. The assertion ends the test before
    // index 1 could be read out of range.
    ASSERT_EQ(filter->getFileTypes().size(), 2u);
    EXPECT_EQ(filter->getFileTypes()[1].getMimeType(), String("audio/x-test"));
    EXPECT_FALSE(filter->matches(nullptr));
}
