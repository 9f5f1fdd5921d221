// PresetMetaAttributes: reads and writes a preset's meta-information list (which it does not
// own), and writes the class information that says which kind of target a preset belongs to.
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

    explicit PresetMetaAttributes(IAttributes& metaInfo) : AttributeAccessor(metaInfo) {}

    // "Class:ID" as the ID's braced text; an entry already there keeps its place.
    void setClassID(const UID& classID);
    // The class's ID, name, category, sub-category and vendor, in that order (the class
    // description of a module names no vendor: the caller gives the module's).
    void setClassInfo(const ClassDesc& description, const String& vendor);
};

} // namespace Zyk
