/*
 * Turns the text of theme attributes into colours, fonts, metrics and images. A VisualStyle finds
 * the raw text in itself or its nearest ancestor, then asks the shared ThemeTables to read it,
 * where a leading "@" means a lookup by name and other text is parsed directly. Images come
 * through the theme's source on first use and stay cached in the tables. Colours and fonts are
 * cached in each style, so attributes and parents must be set before the first lookup of these.
 */
#include "platform/zykgui/themes/visualstyle.h"

#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/views/graphicshelper.h"
#include "platform/zyksystem/zyksystem.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Zyk
{

namespace
{

// Strips spaces and tabs only, not line breaks. The result is a view into the caller's text and
// lives no longer than that text.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A number in the C locale's form, whole text only.
bool parseFloat(std::string_view text, float& value)
{
    text = trim(text);
    float parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The end test refuses trailing text: "12px" stops at the "p" and fails. The finite test is
    // needed because from_chars also accepts "inf" and "nan". On failure value keeps what it had.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// "name@2x.png" beside "name.png".
std::string doubleResolutionPath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + "@2x";
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}

// The image an attribute names, as "name" or "@name".
std::string imageName(const std::string& value)
{
    return !value.empty() && value.front() == '@' ? value.substr(1) : value;
}

} // namespace

//------------------------------------------------------------------------------------------------
// ThemeTables

ThemeTables::ThemeTables(ThemeSource* source) : source(source) {}

ThemeTables::~ThemeTables() = default;

// Writes color only on success. A name is resolved in one step, since the table holds finished
// colours and not further references.
bool ThemeTables::parseColor(std::string_view text, Color& color) const
{
    text = trim(text);
    if (!text.empty() && text.front() == '@')
    {
        auto found = colors.find(std::string(text.substr(1)));
        if (found == colors.end())
            return false;
        color = found->second;
        return true;
    }
    uint32 argb = 0;
    if (!GraphicsHelper::instance().colorFromCString(argb, std::string(text).c_str()))
        return false;
    color = Color::fromArgb(argb);
    return true;
}

bool ThemeTables::parseFont(std::string_view text, Font& font) const
{
    text = trim(text);
    if (!text.empty() && text.front() == '@')
    {
        auto found = fonts.find(std::string(text.substr(1)));
        if (found == fonts.end())
            return false;
        font = found->second;
        return true;
    }
    // "Face,size[,bold][,italic]"
    Font parsed;
    size_t start = 0;
    int32 index = 0;
    // The "<=" lets the loop see an empty last part, so "Sans,12," is refused for its trailing
    // comma. For "Sans,12,bold" the parts start at 0, 5 and 8; the next start is 13, past the
    // length of 12, and the loop ends.
    while (start <= text.size())
    {
        // With no comma left, find gives npos, and min turns that into the end of the text.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view part = trim(text.substr(start, comma - start));
        if (index == 0)
        {
            if (part.empty())
                return false;
            parsed.face = std::string(part);
        }
        else if (index == 1)
        {
            if (!parseFloat(part, parsed.size) || parsed.size <= 0)
                return false;
        }
        else if (part == "bold")
            parsed.style |= Font::kBold;
        else if (part == "italic")
            parsed.style |= Font::kItalic;
        else
            return false;
        ++index;
        start = comma + 1;
    }
    // A face alone, such as "Sans", leaves index at 1 and is refused: the size is required. The
    // font is assigned only after this, so a failed parse leaves the caller's value alone.
    if (index < 2)
        return false;
    font = parsed;
    return true;
}

bool ThemeTables::parseMetric(std::string_view text, float& value) const
{
    text = trim(text);
    if (!text.empty() && text.front() == '@')
    {
        auto found = metrics.find(std::string(text.substr(1)));
        if (found == metrics.end())
            return false;
        value = found->second;
        return true;
    }
    return parseFloat(text, value);
}

SharedPtr<Image> ThemeTables::getImage(const std::string& name, float scale)
{
    auto entry = images.find(name);
    if (entry == images.end())
        return nullptr;
    // An image without named frames counts as one frame.
    const int32 frames = std::max<int32>(1, int32(entry->second.frames.size()));
    return loadImageFile(entry->second.file, scale, frames);
}

SharedPtr<Image> ThemeTables::getCursorImage(const std::string& name, float scale, Point& hotspot)
{
    auto entry = cursors.find(name);
    if (entry == cursors.end())
        return nullptr;
    // Set before the file is loaded, so a known cursor gives its hotspot even when the result is
    // null; an unknown name leaves it untouched.
    hotspot = entry->second.hotspot;
    return loadImageFile(entry->second.file, scale, 1);
}

SharedPtr<Image> ThemeTables::loadImageFile(const std::string& path, float scale, int32 frames)
{
    // Only two variants exist: scales below 2, such as 1.5, share variant 1, and 2 or more share
    // variant 2. The variant is part of the cache key, so each is loaded separately.
    const int32 wanted = scale >= 2.f ? 2 : 1;
    auto key = std::make_pair(path, wanted);
    auto found = loaded.find(key);
    if (found != loaded.end())
        return found->second;
    if (!source)
        return nullptr;
    std::vector<uint8> bytes;
    float fileScale = 1.f;
    // Without an "@2x" file the plain one is read instead and fileScale stays 1, so the image is
    // told the resolution of the file really used.
    if (wanted == 2 && source->readFile(doubleResolutionPath(path), bytes))
        fileScale = 2.f;
    else if (!source->readFile(path, bytes))
    {
        // The list only limits warnings to one for each path, whichever scale or kind of failure
        // came first. It does not stop later calls from trying the file again.
        if (std::find(failed.begin(), failed.end(), path) == failed.end())
        {
            failed.push_back(path);
            warn("image file \"" + path + "\" not found");
        }
        return nullptr;
    }
    std::string error;
    SharedPtr<Image> image = Image::loadPng(bytes.data(), int64(bytes.size()), fileScale, error);
    if (!image)
    {
        if (std::find(failed.begin(), failed.end(), path) == failed.end())
        {
            failed.push_back(path);
            warn("image file \"" + path + "\": " + error);
        }
        return nullptr;
    }
    image->setFrameCount(frames);
    loaded[key] = image;
    return image;
}

void ThemeTables::warn(std::string text)
{
    DebugPrintCString(("zykgui theme warning: " + text + "\n").c_str());
    warnings.push_back(std::move(text));
}

//------------------------------------------------------------------------------------------------
// VisualStyle

VisualStyle::VisualStyle(std::string name, ThemeTables* tables) : name(std::move(name)), tables(tables) {}

// Walks up from the proposed parent looking for this style. If A already inherits B, then
// B.setParent(A) visits A, then B, and is refused. Without this, findAttribute could loop forever
// on a missing key, and the styles would keep each other alive. Null is accepted and removes the
// parent.
bool VisualStyle::setParent(VisualStyle* style)
{
    for (VisualStyle* up = style; up; up = up->parent.get())
        if (up == this)
            return false;
    parent = SharedPtr<VisualStyle>(style);
    return true;
}

// The nearest style that has the key wins, even if its value later proves unreadable: the typed
// getters then answer their default and do not try the parent's value.
const std::string* VisualStyle::findAttribute(std::string_view key) const
{
    for (const VisualStyle* style = this; style; style = style->parent.get())
    {
        auto found = style->attributes.find(key);
        if (found != style->attributes.end())
            return &found->second;
    }
    return nullptr;
}

std::string VisualStyle::getString(std::string_view key, std::string_view fallback) const
{
    const std::string* value = findAttribute(key);
    return value ? *value : std::string(fallback);
}

SharedPtr<Image> VisualStyle::getImage(std::string_view key, float scale) const
{
    const std::string* value = findAttribute(key);
    if (!value || !tables)
        return nullptr;
    return tables->getImage(imageName(*value), scale);
}

// The index follows the order of the frame list, and the first match wins when a name is repeated.
// An absent attribute or an unknown image also gives -1.
int32 VisualStyle::getImageFrame(std::string_view key, std::string_view frame) const
{
    const std::string* value = findAttribute(key);
    if (!value || !tables)
        return -1;
    auto entry = tables->images.find(imageName(*value));
    if (entry == tables->images.end())
        return -1;
    const std::vector<std::string>& frames = entry->second.frames;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i] == frame)
            return int32(i);
    return -1;
}

Color VisualStyle::getColor(const char* key, Color defaultColor) const
{
    if (!key)
        return defaultColor;
    auto cached = colorCache.find(std::string_view(key));
    if (cached == colorCache.end())
    {
        const std::string* value = findAttribute(key);
        Color color;
        std::optional<Color> read;
        if (value && tables && tables->parseColor(*value, color))
            read = color;
        // A failed read is cached as well, as nullopt and not as the default, because each call
        // may pass a different default.
        cached = colorCache.emplace(key, read).first;
    }
    return cached->second.value_or(defaultColor);
}

// Not cached, unlike colours and fonts: the attribute is looked up and parsed on each call.
float VisualStyle::getMetric(const char* key, float defaultValue) const
{
    const std::string* value = key ? findAttribute(key) : nullptr;
    float result = defaultValue;
    if (value && tables && !tables->parseMetric(*value, result))
        result = defaultValue;
    return result;
}

int32 VisualStyle::getIntMetric(const char* key, int32 defaultValue) const
{
    const float value = getMetric(key, float(defaultValue));
    // Checked before rounding so that the cast to int32 cannot overflow. As a float, 2147483647
    // becomes 2147483648, so the largest int32 given as the default fails the test and is returned
    // unchanged.
    if (!(value > -2147483648.f && value < 2147483647.f))
        return defaultValue;
    // lround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int32(std::lround(value));
}

Font VisualStyle::getFont(const char* key, const Font& defaultFont) const
{
    if (!key)
        return defaultFont;
    // The map's std::less<> comparator allows a search by string_view, so a cache hit builds no
    // std::string.
    auto cached = fontCache.find(std::string_view(key));
    if (cached == fontCache.end())
    {
        const std::string* value = findAttribute(key);
        Font font;
        std::optional<Font> read;
        if (value && tables && tables->parseFont(*value, font))
            read = font;
        cached = fontCache.emplace(key, read).first;
    }
    return cached->second.value_or(defaultFont);
}

} // namespace Zyk
