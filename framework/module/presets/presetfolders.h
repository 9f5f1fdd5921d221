// PresetFolders: where preset files go below a preset folder. Every level comes from meta
// information, that is from outside text (a preset file, a mixer, the user), and none may lead
// out of the folder it starts from:
//   - "Class:Category" (only a known category), "Class:Vendor" ("(Unknown Vendor)" when empty)
//     and "Class:Name" each become exactly one folder name (makeFolderName);
//   - "Preset:SubFolder" is split at "/": empty and "." segments are dropped, each segment
//     becomes a folder name the same way, and a ".." anywhere refuses the whole value (the
//     preset is then stored without a sub-folder);
//   - the preset's file name is made legal as one name;
// and the final URL is built below the starting folder with Url::resolveConfined.
//
// Known categories are the string entries of the attribute list that a module may publish in
// the object table under kKnownCategoriesID; without one no category is known.
//
// Stateless; any thread.
#pragma once

#include "framework/core/objects/uid.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class FileType;
class Url;
struct IAttributes;

class PresetFolders
{
public:
    // {5C75B5D8-D2CD-4F40-B13D-389E7B10CFB4}
    static constexpr UIDBytes kKnownCategoriesID{0x5C75B5D8, 0xD2CD, 0x4F40, 0xB1, 0x3D, 0x38,
                                                 0x9E,       0x7B,   0x10,   0xCF, 0xB4};
    static constexpr const char* kUnknownVendor = "(Unknown Vendor)";

    // The text as one folder name: the legal-file-name rule, then one trailing "." cut, then a
    // name of dots and spaces only (or none left) becomes "_". Empty text stays empty.
    static String makeFolderName(const String& text);
    // The sub-folder text reduced to safe segments joined by "/"; empty when it holds ".." or
    // no segment.
    static String makeSubFolderPath(const String& subFolder);
    static bool isKnownCategory(const String& category);

    // The class levels of the meta information joined by "/": category (when known), vendor,
    // class name (when not empty). Empty for null meta information.
    static String getClassSubPath(const IAttributes* metaInfo);
    // Appends the class levels to the folder url as folders; nothing for null meta information.
    static bool appendClassSubPath(Url& url, const IAttributes* metaInfo);
    // Appends the meta information's sub-folder as folders when it has a safe one; false (url
    // unchanged) when it has none or it was refused.
    static bool descendSubFolder(Url& url, const IAttributes& metaInfo);
    // Appends the name made legal as a file, with the file type's extension; with unique, the
    // file utilities make the name unique in its folder. False (url unchanged) when no name
    // could be made.
    static bool descendPresetFile(Url& url, const String& name, const FileType& fileType, bool unique);
};

} // namespace Zyk
