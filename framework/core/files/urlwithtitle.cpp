/*
 * Gives a URL a title that stands for it in text and comparison and is stored beside it.
 */
#include "framework/core/files/urlwithtitle.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storage.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(UrlWithTitle, Url)

bool UrlWithTitle::equals(const Object& other) const
{
    String mine, theirs;
    toString(mine, 0);
    // Two URLs with the same title are equal even when their paths differ.
    other.toString(theirs, 0);
    return mine == theirs;
}

bool UrlWithTitle::toString(String& text, int32) const
{
    if (!title.isEmpty())
        text = title;
    else
        getNativePath(text);
    return true;
}

bool UrlWithTitle::save(const Storage& storage) const
{
    // If the title cannot be stored, the attributes of Url are not written.
    return storage.getAttributes().setAttribute("title", Variant(title), 0) && Url::save(storage);
}

bool UrlWithTitle::load(const Storage& storage)
{
    // The title is replaced even when loading the URL then fails.
    title = storage.getAttributes().getText("title");
    return Url::load(storage);
}

} // namespace Zyk
