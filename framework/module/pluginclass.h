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

private:
    UID classID;
    String name;
    String category;
    String subCategory;
    String title;
};

} // namespace Zyk
