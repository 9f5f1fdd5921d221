/*
 * Writes texts and the identity of a target class into the wrapped meta-information list. The ID
 * goes first, then the descriptive keys; setText reports whether its write succeeded, while the
 * class setters drop the results.
 */
#include "framework/module/presets/presetmetaattributes.h"

#include "framework/core/archives/iattributes.h"
#include "framework/core/objects/uid.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

bool PresetMetaAttributes::setText(const CString& key, const String& text)
{
    return getAttributes().setAttribute(key, Variant(text), 0);
}

void PresetMetaAttributes::setClassID(const UID& classID)
{
    String text;
    classID.toString(text, UID::kBraced);
    // The value only refers to the text; the list's entry keeps a string of its own.
    getAttributes().setAttribute(kClassIDKey, Variant(text), 0);
}

void PresetMetaAttributes::setClassInfo(const ClassDesc& description, const String& vendor)
{
    setClassID(description.classID);
    // A write that fails here does not stop the ones after it, so the list may end up with part of
    // the class information.
    IAttributes& list = getAttributes();
    list.setAttribute(kClassNameKey, Variant(description.name), 0);
    list.setAttribute(kClassCategoryKey, Variant(description.category), 0);
    list.setAttribute(kClassSubCategoryKey, Variant(description.subCategory), 0);
    list.setAttribute(kClassVendorKey, Variant(vendor), 0);
}

} // namespace Zyk
