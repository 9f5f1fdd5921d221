// PlugInCategory and PlugInClass: script-visible values that describe a category of plug-in
// classes and one plug-in class, as the plug-in manager lists them. A PlugInClass saves itself
// as attributes, so a choice of class can be stored in settings and documents. Owner's thread.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "framework/core/objects/uid.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

struct ClassDesc;

// The prefix of the theme image names of class and category icons: "ClassIcon:" followed by the
// category, the sub-category (when there is one) and the class name, joined by ":".
constexpr const char* kClassIconPrefix = "ClassIcon:";

class PlugInCategory : public Object
{
    ZYK_DECLARE_CLASS(PlugInCategory, Object)

public:
    PlugInCategory() = default;
    PlugInCategory(const String& category, const String& subCategory, const String& title);

    const String& getCategory() const { return category; }
    const String& getSubCategory() const { return subCategory; }
    const String& getTitle() const { return title; }

    // Equal to another category with the same category and sub-category (case-sensitive).
    bool equals(const Object& other) const override;
    // The title, else the sub-category, else the category.
    bool toString(String& text, int32 flags) const override;

    // The category's icon: the sub-category's first segment under the category, else the
    // category's own; null for an empty category. Images come from the current theme, then the
    // module's; not counted (the theme keeps them).
    IUnknown* getIcon() const;

private:
    String category;
    String subCategory;
    String title;
};

class PlugInClass : public Object
{
    ZYK_DECLARE_CLASS(PlugInClass, Object)

public:
    PlugInClass() = default;
    PlugInClass(const UIDBytes& classID, const String& name, const String& category);

    const UID& getClassID() const { return classID; }
    const String& getName() const { return name; }
    const String& getCategory() const { return category; }
    const String& getSubCategory() const { return subCategory; }
    void setSubCategory(const String& text) { subCategory = text; }
    // Shown in place of the name; not saved.
    const String& getTitle() const { return title; }
    void setTitle(const String& text) { title = text; }

    // Equal to another class with the same class ID.
    bool equals(const Object& other) const override;
    // Against another class: by category, then by the sub-categories' first path segment, then
    // by the text forms, each ignoring case.
    int32 compare(const Object& other) const override;
    // The title when it is set, else the name.
    bool toString(String& text, int32 flags) const override;
    // "classID" (unless null), "name", "category", "subCategory" (each unless empty).
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

    // Class ID, name, category and sub-category from the description; the title stays.
    void assign(const ClassDesc& description);
    // The icon of this very class ("ClassIcon:category[:subCategory]:name"), or null.
    IUnknown* getClassIcon() const;
    // The class's own icon when classSpecific and there is one, else its category's.
    IUnknown* getIcon(bool classSpecific) const;

private:
    UID classID;
    String name;
    String category;
    String subCategory;
    String title;
};

} // namespace Zyk
