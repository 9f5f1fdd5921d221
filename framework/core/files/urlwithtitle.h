// UrlWithTitle: a Url with a display title, saved and compared with it. A value object like
// Url, used on one thread at a time.
#pragma once

#include "framework/core/files/url.h"

namespace Zyk
{

// A URL with a display title. Its text form is the title, or the native path without one.
class UrlWithTitle : public Url
{
    ZYK_DECLARE_CLASS(UrlWithTitle, Url)
public:
    UrlWithTitle() = default;
    UrlWithTitle(const IUrl& url, const String& title) : Url(url), title(title) {}
    UrlWithTitle(const UrlWithTitle& other) = default;

    using Url::clone;

    const String& getTitle() const { return title; }
    void setTitle(const String& text) { title = text; }

    Object* clone() const override { return new UrlWithTitle(*this); }
    // Compares the two text forms, case-sensitively.
    bool equals(const Object& other) const override;
    bool toString(String& text, int32 flags) const override;
    // "title", then the attributes of Url.
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

private:
    String title;
};

} // namespace Zyk
