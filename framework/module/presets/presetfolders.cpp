/*
 * Turns class and sub-folder text from preset meta information into folder names and builds preset
 * URLs from them. Small helpers split and join text at "/", makeFolderName reduces one piece of
 * text to one folder name, and the path functions combine such names. The URL functions hand the
 * finished path to Url::resolveConfined, with a copy of the URL as base where the same object also
 * receives the result.
 */
#include "framework/module/presets/presetfolders.h"

#include "framework/core/archives/iattributes.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/base/unknown.h"
#include "platform/zyksystem/ifileutilities.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <vector>

namespace Zyk
{

namespace
{

// True for empty text as well, so a name that the trailing dot cut left empty also becomes "_".
bool onlyDotsAndSpaces(const String& text)
{
    for (int32 i = 0; i < text.length(); ++i)
        if (text.charAt(i) != u'.' && text.charAt(i) != u' ')
            return false;
    return true;
}

std::vector<String> splitAtSlash(const String& text)
{
    std::vector<String> segments;
    int32 start = 0;
    // Runs one step past the last character so that the final segment is stored too: "a/b" gives
    // "a" and "b", "a/" gives "a" and an empty segment.
    for (int32 i = 0; i <= text.length(); ++i)
        if (i == text.length() || text.charAt(i) == u'/')
        {
            segments.push_back(text.subString(start, i - start));
            start = i + 1;
        }
    return segments;
}

void appendLevel(String& path, const String& level)
{
    if (!path.isEmpty())
        path.append("/");
    path.append(level);
}

} // namespace

String PresetFolders::makeFolderName(const String& text)
{
    // Empty text must leave here, because the test for dots and spaces would turn it into "_" and
    // getClassSubPath would lose its vendor fallback.
    if (text.isEmpty())
        return text;
    String name = LegalFileName(text);
    if (name.length() > 0 && name.charAt(name.length() - 1) == u'.')
        name.truncate(name.length() - 1);
    // "..." would be ".." after the cut, and names of dots or spaces only are no folder names
    // anywhere.
    if (onlyDotsAndSpaces(name))
        name = String("_");
    return name;
}

String PresetFolders::makeSubFolderPath(const String& subFolder)
{
    String path;
    for (const String& segment : splitAtSlash(subFolder))
    {
        // Tested on the raw segment, since makeFolderName would hide it as a harmless name.
        // "a/../b" gives an empty path, not "a/b".
        if (segment == String(".."))
            return String();
        if (segment.isEmpty() || segment == String("."))
            continue;
        appendLevel(path, makeFolderName(segment));
    }
    return path;
}

bool PresetFolders::isKnownCategory(const String& category)
{
    UnknownPtr<IAttributes> list(GetObjectTable().getObjectByID(kKnownCategoriesID));
    if (!list || category.isEmpty())
        return false;
    for (int32 i = 0, count = list->countAttributes(); i < count; ++i)
    {
        Variant entry;
        if (list->getAttributeValue(entry, i) && entry.getType() == Variant::kString &&
            entry.asString() == category)
            return true;
    }
    return false;
}

String PresetFolders::getClassSubPath(const IAttributes* metaInfo)
{
    String path;
    if (!metaInfo)
        return path;
    PresetMetaAttributes meta(const_cast<IAttributes&>(*metaInfo));
    const String category = meta.getClassCategory();
    if (isKnownCategory(category))
        appendLevel(path, makeFolderName(category));
    // The vendor level is added in either case, so the path is not empty once there is meta
    // information.
    const String vendor = makeFolderName(meta.getClassVendor());
    appendLevel(path, vendor.isEmpty() ? String(kUnknownVendor) : vendor);
    const String className = makeFolderName(meta.getClassName());
    if (!className.isEmpty())
        appendLevel(path, className);
    return path;
}

bool PresetFolders::appendClassSubPath(Url& url, const IAttributes* metaInfo)
{
    const String path = getClassSubPath(metaInfo);
    return path.isEmpty() || url.resolveConfined(Url(url), path, IUrl::kFolder);
}

bool PresetFolders::descendSubFolder(Url& url, const IAttributes& metaInfo)
{
    const String path =
        makeSubFolderPath(PresetMetaAttributes(const_cast<IAttributes&>(metaInfo)).getSubFolder());
    return !path.isEmpty() && url.resolveConfined(Url(url), path, IUrl::kFolder);
}

bool PresetFolders::descendPresetFile(Url& url, const String& name, const FileType& fileType, bool unique)
{
    const String fileName = LegalFileName(name);
    Url file;
    if (fileName.isEmpty() || !file.resolveConfined(url, fileName, IUrl::kFile))
        return false;
    // The extension goes on before makeUnique, so the complete file name is what gets tested.
    file.setFileType(fileType, false);
    if (unique && !file.makeUnique())
        return false;
    url.assign(file);
    return true;
}

} // namespace Zyk
