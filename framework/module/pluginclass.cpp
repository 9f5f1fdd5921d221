/*
 * Describes plug-in classes and their categories as values that can be compared, shown as text and
 * given an icon. A PlugInClass is filled by its constructor, assign or load, and save writes the
 * attributes that load reads back. Icons are found by building a key joined with colons and asking
 * the themes for an image of that name. PlugInClass leaves the category icon to a temporary
 * PlugInCategory, so that fallback is written in one place.
 */
#include "framework/module/pluginclass.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/ithememanager.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

namespace
{

// save and load share these keys; changing one makes attributes stored under the old key
// unreadable.
constexpr const char* kClassIDKey = "classID";
constexpr const char* kNameKey = "name";
constexpr const char* kCategoryKey = "category";
constexpr const char* kSubCategoryKey = "subCategory";

// The image of the name in the current theme, then in the module's own; none without a current
// theme.
IUnknown* findThemeImage(const MutableCString& name)
{
    ITheme* current = GetThemeManager().getCurrentTheme();
    if (!current)
        return nullptr;
    if (IUnknown* image = current->getImage(name.str()))
        return image;
    ITheme* own = RuntimeEnvironment::instance().getTheme();
    // When the module's theme is also the current one, it has already been asked above.
    return own && own != current ? own->getImage(name.str()) : nullptr;
}

void appendKeyPart(MutableCString& key, const String& part)
{
    key.append(":");
    key.append(MutableCString(part, kEncodingASCII).str());
}

// The sub-category up to its first "/"; one that has none, or begins with it, stays whole.
String firstSegment(const String& subCategory)
{
    String segment(subCategory);
    const int32 slash = segment.index(String("/"));
    // "Fx/Delay" becomes "Fx"; "/Delay" has its slash at 0 and is kept whole.
    if (slash > 0)
        segment.truncate(slash);
    return segment;
}

String textOf(const Object& object)
{
    String text;
    object.toString(text, 0);
    return text;
}

} // namespace

ZYK_DEFINE_CLASS(PlugInCategory, Object)
ZYK_DEFINE_CLASS(PlugInClass, Object)

PlugInCategory::PlugInCategory(const String& category, const String& subCategory, const String& title)
    : category(category), subCategory(subCategory), title(title)
{
}

bool PlugInCategory::equals(const Object& other) const
{
    if (!other.isKindOf(kClass))
        return Object::equals(other);
    const auto& that = static_cast<const PlugInCategory&>(other);
    // The title is left out: two categories that differ only in title are equal.
    return category == that.category && subCategory == that.subCategory;
}

bool PlugInCategory::toString(String& text, int32) const
{
    text = !title.isEmpty() ? title : !subCategory.isEmpty() ? subCategory : category;
    return true;
}

PlugInClass::PlugInClass(const UIDBytes& classID, const String& name, const String& category)
    : classID(classID), name(name), category(category)
{
}

bool PlugInClass::equals(const Object& other) const
{
    if (!other.isKindOf(kClass))
        return Object::equals(other);
    return classID == static_cast<const PlugInClass&>(other).classID;
}

int32 PlugInClass::compare(const Object& other) const
{
    if (!other.isKindOf(kClass))
        return Object::compare(other);
    const auto& that = static_cast<const PlugInClass&>(other);
    if (int32 order = category.compare(that.category, false))
        return order;
    // "Fx/Delay" and "Fx/Reverb" tie here on "Fx", so their text forms decide the order.
    if (int32 order = firstSegment(subCategory).compare(firstSegment(that.subCategory), false))
        return order;
    // A result of 0 does not mean equals is true: two classes with different IDs can share
    // category, first segment and text.
    return textOf(*this).compare(textOf(that), false);
}

bool PlugInClass::toString(String& text, int32) const
{
    text = title.isEmpty() ? name : title;
    return true;
}

bool PlugInClass::save(const Storage& storage) const
{
    Attributes& attributes = storage.getAttributes();
    if (!classID.isNull())
    {
        String text;
        classID.toString(text);
        attributes.setAttribute(CString(kClassIDKey), Variant(text), 0);
    }
    if (!name.isEmpty())
        attributes.setAttribute(CString(kNameKey), Variant(name), 0);
    if (!category.isEmpty())
        attributes.setAttribute(CString(kCategoryKey), Variant(category), 0);
    if (!subCategory.isEmpty())
        attributes.setAttribute(CString(kSubCategoryKey), Variant(subCategory), 0);
    return true;
}

bool PlugInClass::load(const Storage& storage)
{
    const Attributes& attributes = storage.getAttributes();
    // Starting from a null ID means the earlier one cannot survive when the stored text is missing
    // or does not parse.
    classID = UID();
    classID.fromString(attributes.getText(CString(kClassIDKey)));
    name = attributes.getText(CString(kNameKey));
    category = attributes.getText(CString(kCategoryKey));
    subCategory = attributes.getText(CString(kSubCategoryKey));
    return true;
}

IUnknown* PlugInCategory::getIcon() const
{
    if (category.isEmpty())
        return nullptr;
    MutableCString key(kClassIconPrefix);
    key.append(MutableCString(category, kEncodingASCII).str());
    if (!subCategory.isEmpty())
    {
        // The longer key is built on a copy, as the plain category key is still needed for the
        // fallback. Category "Audio" with "Fx/Delay" tries "ClassIcon:Audio:Fx", then
        // "ClassIcon:Audio".
        MutableCString withSub(key);
        const int32 slash = subCategory.index(String("/"));
        appendKeyPart(withSub, slash < 0 ? subCategory : subCategory.subString(0, slash));
        if (IUnknown* image = findThemeImage(withSub))
            return image;
    }
    return findThemeImage(key);
}

void PlugInClass::assign(const ClassDesc& description)
{
    classID = UID(description.classID);
    name = description.name;
    category = description.category;
    subCategory = description.subCategory;
}

IUnknown* PlugInClass::getClassIcon() const
{
    MutableCString key(kClassIconPrefix);
    key.append(MutableCString(category, kEncodingASCII).str());
    // The whole sub-category goes in here, not just its first segment: "Audio", "Fx/Delay" and the
    // name "Echo" give "ClassIcon:Audio:Fx/Delay:Echo".
    if (!subCategory.isEmpty())
        appendKeyPart(key, subCategory);
    appendKeyPart(key, name);
    return findThemeImage(key);
}

IUnknown* PlugInClass::getIcon(bool classSpecific) const
{
    if (classSpecific)
        if (IUnknown* image = getClassIcon())
            return image;
    // Also reached when the class has no icon of its own. The title plays no part in the key, so
    // an empty one will do.
    return PlugInCategory(category, subCategory, String()).getIcon();
}

} // namespace Zyk
