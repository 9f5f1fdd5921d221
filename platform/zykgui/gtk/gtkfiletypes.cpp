/*
 * Answers two questions about file types through GIO and GTK: what an extension is called, and
 * which picture stands for a MIME type. The first goes through one static source handed to the
 * registry by install; the second through icon objects made on request. Both give up at the first
 * step that yields nothing, and the scoped holders release what was obtained until then.
 */
#include "platform/zykgui/gtk/gtkfiletypes.h"

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/views/graphics.h"
#include "platform/zykgui/windows/iguiclasses.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/zyksystem.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace Zyk::GtkFileTypes
{

namespace
{

// GLib's strings and objects, let go at the end of the scope.
struct GFreeText
{
    void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeText>;
struct GUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GUnref>;

// False when the text was cut: with size 4, "png" fits with its terminator, while "jpeg" leaves
// "jpe" in the buffer and fails.
bool copyText(char* buffer, int32 size, const char* text)
{
    const int written = std::snprintf(buffer, size_t(size), "%s", text ? text : "");
    return written >= 0 && written < size;
}

class SharedMimeDatabase final : public IFileTypeSource
{
public:
    bool describeExtension(const char* extension, char* description, int32 descriptionSize, char* mimeType,
                           int32 mimeTypeSize) override
    {
        // The database guesses from a name alone; nothing is read from disk.
        const std::string name = std::string("file.") + extension;
        gboolean uncertain = FALSE;
        GText type(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
        // A guess GIO is unsure of counts as no answer, as does its type for unknown content.
        if (!type || uncertain || g_content_type_is_unknown(type.get()))
            return false;
        GText mime(g_content_type_get_mime_type(type.get()));
        GText text(g_content_type_get_description(type.get()));
        // A MIME type is required, but a missing description is passed on as empty text. After a
        // false return the buffers may hold partial text.
        return mime && copyText(mimeType, mimeTypeSize, mime.get()) &&
               copyText(description, descriptionSize, text ? text.get() : "");
    }
};

class IconTheme final : public RefCounted<IFileTypeIcons>
{
public:
    IUnknown* getMimeTypeIcon(const char* mimeType, int32 size, float scale) override
    {
        if (!mimeType || !*mimeType || size <= 0)
            return nullptr;
        GText type(g_content_type_from_mime_type(mimeType));
        if (!type)
            return nullptr;
        GObjectPtr<GIcon> icon(g_content_type_get_icon(type.get()));
        // GTK takes whole scales only: 1.5 becomes 2, and 0.4 rounds to 0 and is raised to 1.
        const int factor = std::max(1, int(std::lround(scale)));
        // The size is in unscaled units, so size 16 at factor 2 loads 32 pixels a side; the forced
        // size scales pictures the theme has only in other sizes.
        GObjectPtr<GtkIconInfo> info(
            icon ? gtk_icon_theme_lookup_by_gicon_for_scale(gtk_icon_theme_get_default(), icon.get(), size,
                                                            factor, GTK_ICON_LOOKUP_FORCE_SIZE)
                 : nullptr);
        if (!info)
            return nullptr;
        GObjectPtr<GdkPixbuf> pixels(gtk_icon_info_load_icon(info.get(), nullptr));
        gchar* png = nullptr;
        gsize length = 0;
        // PNG in memory is the bridge from GTK's pixels to the library's own image.
        if (!pixels || !gdk_pixbuf_save_to_buffer(pixels.get(), &png, &length, "png", nullptr, nullptr))
            return nullptr;
        // Owns the encoded bytes from here, so they are freed after decoding whether or not it
        // succeeds.
        GText held(png);
        std::string error;
        SharedPtr<Image> image = Image::loadPng(png, int64(length), float(factor), error);
        // Detaching hands the reference to the caller instead of dropping it with the local
        // pointer.
        return image ? static_cast<IImage*>(image.detach()) : nullptr;
    }
};

} // namespace

void install()
{
    // Static, so the pointer given to the registry stays valid after this returns, and a repeated
    // call passes the same object.
    static SharedMimeDatabase database;
    GetFileTypeRegistry().setTypeSource(&database);
}

IUnknown* createFileTypeIcons()
{
    return static_cast<IFileTypeIcons*>(new IconTheme);
}

} // namespace Zyk::GtkFileTypes
