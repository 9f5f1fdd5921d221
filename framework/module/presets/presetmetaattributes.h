// PresetMetaAttributes: reads and writes a preset's meta-information list (which it does not
// own), and writes the class information that says which kind of target a preset belongs to.
// Every key holds a string: a getter answers an empty text for a missing key or any other kind
// of value; setters write with no flags.
#pragma once

#include "framework/core/archives/attributeaccessor.h"

namespace Zyk
{

class String;
class UID;
struct ClassDesc;

class PresetMetaAttributes : public AttributeAccessor
{
public:
    static constexpr const char* kClassIDKey = "Class:ID";
    static constexpr const char* kClassNameKey = "Class:Name";
    static constexpr const char* kClassCategoryKey = "Class:Category";
    static constexpr const char* kClassSubCategoryKey = "Class:SubCategory";
    static constexpr const char* kClassVendorKey = "Class:Vendor";
    static constexpr const char* kTitleKey = "Document:Title";
    static constexpr const char* kDescriptionKey = "Document:Description";
    static constexpr const char* kCreatorKey = "Document:Creator";
    static constexpr const char* kGeneratorKey = "Document:Generator";
    static constexpr const char* kMimeTypeKey = "Document:MimeType";
    static constexpr const char* kFormatVersionKey = "Document:FormatVersion";
    static constexpr const char* kKeywordsKey = "Document:Keywords";
    static constexpr const char* kNotesKey = "Document:Notes";
    static constexpr const char* kDataFileKey = "Preset:DataFile";
    static constexpr const char* kDataMimeTypeKey = "Preset:DataMimeType";
    static constexpr const char* kSubFolderKey = "Preset:SubFolder";
    static constexpr const char* kTypeDescriptionKey = "Preset:TypeDescription";
    static constexpr const char* kHandlerLocationKey = "PresetHandler:Location";

    explicit PresetMetaAttributes(IAttributes& metaInfo) : AttributeAccessor(metaInfo) {}

    String getTitle() const { return getString(kTitleKey); }
    String getDescription() const { return getString(kDescriptionKey); }
    String getCreator() const { return getString(kCreatorKey); }
    String getClassName() const { return getString(kClassNameKey); }
    String getClassCategory() const { return getString(kClassCategoryKey); }
    String getClassVendor() const { return getString(kClassVendorKey); }
    String getSubFolder() const { return getString(kSubFolderKey); }
    String getDataFile() const { return getString(kDataFileKey); }

    bool setText(const CString& key, const String& text);
    bool setTitle(const String& text) { return setText(kTitleKey, text); }
    bool setDescription(const String& text) { return setText(kDescriptionKey, text); }
    bool setSubFolder(const String& text) { return setText(kSubFolderKey, text); }
    bool setDataFile(const String& text) { return setText(kDataFileKey, text); }

    // "Class:ID" as the ID's braced text; an entry already there keeps its place.
    void setClassID(const UID& classID);
    // The class's ID, name, category, sub-category and vendor, in that order (the class
    // description of a module names no vendor: the caller gives the module's).
    void setClassInfo(const ClassDesc& description, const String& vendor);
};

} // namespace Zyk
