// File: a file or folder named by a URL, with the operations scripts and the application need
// (exists, remove, rename, move, copy), carried out by the system library's file system.
// One thread at a time.
#pragma once

#include "framework/core/files/url.h"

namespace Zyk
{

class File : public Object
{
    ZYK_DECLARE_CLASS(File, Object)
public:
    File() = default;
    // Keeps its own copy of the URL.
    explicit File(const IUrl& url) : url(url) {}
    File(const File& other) : Object(other), url(other.url) {}

    const Url& getUrl() const { return url; }

    bool exists() const;
    // A folder URL removes the folder with what it holds, anything else the file.
    bool remove();
    // Renames within the folder; on success the URL takes the new name and keeps its type.
    bool rename(const String& newName);
    // On success the URL becomes the destination. Never replaces an existing destination.
    bool moveTo(const IUrl& destination);
    // Never replaces an existing destination.
    bool copyTo(const IUrl& destination) const;

    Object* clone() const override { return new File(*this); }
    // Script: property "path" (a new Url object; writing anything but a URL empties it) and
    // methods "exists", "remove", "rename", "moveTo", "copyTo", each answering a boolean.
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, IMessage& call) override;

private:
    Url url;
};

} // namespace Zyk
