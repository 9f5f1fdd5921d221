// Visual styles: named attribute sets of a theme that views read their look from. A style may
// inherit another; a lookup that the style does not answer goes to its parent, and so on up.
// An attribute value "@name" names a colour, font, metric or image of the theme; a colour may
// also be written "#RRGGBB" or "#RRGGBBAA", a font "Face,size[,bold][,italic]".
//
// ThemeTables holds the theme's named colours, fonts, metrics and images, shared by every
// style of the theme (so a style or a view may outlive the theme object). Images load on first
// use, per content scale: at scale 2 an image whose file has an "@2x" sibling draws from it.
//
// Counted; main thread only.
#pragma once

#include "platform/zykgui/views/graphics.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zyk
{

class ThemeSource;

// The style lookups as other modules see them.
struct IVisualStyle : IUnknown
{
    virtual const char* getStyleName() const = 0;
    // Each answers the default when neither the style nor its parents name the attribute or
    // when its value cannot be read.
    virtual Color getColor(const char* name, Color defaultColor) const = 0;
    virtual float getMetric(const char* name, float defaultValue) const = 0;
    virtual int32 getIntMetric(const char* name, int32 defaultValue) const = 0;
    virtual Font getFont(const char* name, const Font& defaultFont) const = 0;

    // {2E7A4C19-8D53-4B6F-A0E2-61C9F5B83D74}
    ZYK_DECLARE_IID(0x2E7A4C19, 0x8D53, 0x4B6F, 0xA0, 0xE2, 0x61, 0xC9, 0xF5, 0xB8, 0x3D, 0x74)
};

class ZYKGUI_API ThemeTables final : public RefCounted<IUnknown>
{
public:
    struct ImageEntry
    {
        std::string file;
        std::vector<std::string> frames; // frame names, top to bottom
    };
    struct CursorEntry
    {
        std::string file;
        Point hotspot; // where in the image the pointer points, at scale 1
    };

    explicit ThemeTables(ThemeSource* source);
    ~ThemeTables() override;

    std::map<std::string, Color> colors;
    std::map<std::string, Font> fonts;
    std::map<std::string, float> metrics;
    std::map<std::string, ImageEntry> images;
    std::map<std::string, CursorEntry> cursors;

    // A colour from its text ("@name" or "#..."); false when it names nothing.
    bool parseColor(std::string_view text, Color& color) const;
    bool parseFont(std::string_view text, Font& font) const;
    bool parseMetric(std::string_view text, float& value) const;
    // The named image at the scale (2 takes the "@2x" file when there is one); null, with a
    // warning the first time, when it cannot be loaded.
    SharedPtr<Image> getImage(const std::string& name, float scale);
    // Loads a file of the theme directly (cursors, images named by path).
    SharedPtr<Image> loadImageFile(const std::string& path, float scale, int32 frames);
    // The named cursor's image at the scale and its hotspot; null when the theme names no such
    // cursor or its file cannot be loaded.
    SharedPtr<Image> getCursorImage(const std::string& name, float scale, Point& hotspot);

    void warn(std::string text);
    const std::vector<std::string>& getWarnings() const { return warnings; }

private:
    SharedPtr<ThemeSource> source;
    std::map<std::pair<std::string, int32>, SharedPtr<Image>> loaded;
    std::vector<std::string> failed;
    std::vector<std::string> warnings;
};

class ZYKGUI_API VisualStyle final : public RefCounted<IVisualStyle>
{
public:
    VisualStyle(std::string name, ThemeTables* tables);

    const std::string& getName() const { return name; }
    // False, and nothing changed, when the style would then inherit from itself.
    bool setParent(VisualStyle* style);
    VisualStyle* getParent() const { return parent.get(); }
    // Styles are filled while their theme loads or a form builds, before anything draws.
    void setAttribute(const std::string& key, const std::string& value) { attributes[key] = value; }
    // The value as written, from this style or the nearest parent; null when none names it.
    const std::string* findAttribute(std::string_view key) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;
    SharedPtr<Image> getImage(std::string_view key, float scale) const;
    // The index of the frame the theme names so in the image of the attribute; -1 when the
    // image has no frame of that name.
    int32 getImageFrame(std::string_view key, std::string_view frame) const;
    ThemeTables* getTables() const { return tables.get(); }

    // IVisualStyle
    const char* getStyleName() const override { return name.c_str(); }
    Color getColor(const char* key, Color defaultColor) const override;
    float getMetric(const char* key, float defaultValue) const override;
    int32 getIntMetric(const char* key, int32 defaultValue) const override;
    Font getFont(const char* key, const Font& defaultFont) const override;

private:
    std::string name;
    SharedPtr<ThemeTables> tables;
    SharedPtr<VisualStyle> parent;
    std::map<std::string, std::string, std::less<>> attributes;
    // Values read once per attribute name (nullopt: absent or unreadable): views read their look
    // on every repaint.
    mutable std::map<std::string, std::optional<Color>, std::less<>> colorCache;
    mutable std::map<std::string, std::optional<Font>, std::less<>> fontCache;
};

} // namespace Zyk
