// PathList: an ordered set of folders (the folders a search covers, the items and sources of a
// file drag): kept in the order they were added, no two equal, without a size limit and without
// storage of its own. Observers hear "changed" after each change. Main thread only.
#pragma once

#include "framework/core/containers/objectarray.h"
#include "framework/core/files/url.h"

namespace Zyk
{

class PathList : public Object
{
    ZYK_DECLARE_CLASS(PathList, Object)

    PathList();
    PathList(const PathList& other);
    Object* clone() const override { return new PathList(*this); }

    // Appends a copy of url; false, and nothing signalled, when an equal url is present.
    bool addPath(const IUrl& url);
    // Removes the url at index; false when there is none.
    bool removePathAt(int32 index);
    bool contains(const IUrl& url) const;
    int32 count() const { return paths.count(); }
    // The url at index (borrowed), null outside the list.
    const Url* at(int32 index) const;

    // Nothing is stored or read: the owner keeps its folders where it keeps its settings.
    bool load(const Storage&) override { return true; }
    bool save(const Storage&) const override { return true; }

private:
    ObjectArray paths;
};

} // namespace Zyk
