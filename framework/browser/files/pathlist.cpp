/*
 * Keeps folder URLs in an array that owns them, refuses a URL equal to one already held, and
 * signals after each successful addition or removal.
 */
#include "framework/browser/files/pathlist.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(PathList, Object)

PathList::PathList() : paths(0, 10)
{
    paths.setOwnsObjects(true);
}

// Clones each URL, so that both lists own separate objects.
PathList::PathList(const PathList& other) : Object(), paths(0, 10)
{
    paths.setOwnsObjects(true);
    for (Object* each : other.paths)
        paths.add(each->clone());
}

bool PathList::contains(const IUrl& url) const
{
    for (Object* each : paths)
        if (static_cast<const Url*>(each)->isEqualUrl(url, true))
            return true;
    return false;
}

bool PathList::addPath(const IUrl& url)
{
    if (contains(url))
        return false;
    paths.add(new Url(url));
    signalChanged();
    return true;
}

bool PathList::removePathAt(int32 index)
{
    // Fetched before removal, because the index no longer leads to it afterwards; the release
    // below gives up the list's reference.
    Object* removed = paths.at(index);
    if (!removed || !paths.removeAt(index))
        return false;
    removed->release();
    signalChanged();
    return true;
}

const Url* PathList::at(int32 index) const
{
    return static_cast<const Url*>(paths.at(index));
}

} // namespace Zyk
