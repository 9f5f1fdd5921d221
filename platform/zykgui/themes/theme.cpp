/*
 * Turns a theme package into lookup tables and hands out styles, images, resources and views from
 * them. load drives the reading in a fixed order: theme.xml is parsed, then the strings, then the
 * sections of theme.xml, then the form files. Colours, fonts, metrics, images, cursors and
 * warnings go into the shared ThemeTables, which the styles also refer to; the remaining results
 * stay in the Theme's own maps and vectors. Form nodes are kept as parsed XML and turned into
 * views later, by a new FormBuilder for each createFormView call. The lookups return borrowed
 * pointers into these containers, which the code here fills only during load.
 */
#include "platform/zykgui/themes/theme.h"

#include "platform/zykgui/themes/formbuilder.h"
#include "platform/zykgui/themes/themesource.h"
#include "platform/zykgui/themes/themexml.h"
#include "platform/zykgui/views/view.h"

#include <charconv>
#include <set>

namespace Zyk
{

namespace
{

constexpr const char* kThemeFile = "theme.xml";
constexpr const char* kFormsFolder = "forms";
constexpr const char* kStringsFolder = "strings";
constexpr const char* kFallbackLanguage = "en";

// The ranges are spelled out so that the locale has no say. A dot counts as part of the name, so
// in "$TITLE." the key looked up is "TITLE." with its dot.
bool isVariableChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the suffix.
bool endsWith(const std::string& text, std::string_view suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "8,4" gives x 8 and y 4. Without a comma the default Point is returned. from_chars skips no
// blanks and leaves its target alone when it finds no number, so "8, 4" sets x and keeps the
// default y.
Point parsePoint(const std::string& text)
{
    Point p;
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return p;
    std::from_chars(text.data(), text.data() + comma, p.x);
    std::from_chars(text.data() + comma + 1, text.data() + text.size(), p.y);
    return p;
}

} // namespace

// The tables have to exist from the start, because warn stores its texts in them and reading can
// warn at any step.
Theme::Theme(ThemeSource* source)
    : source(source), tables(SharedPtr<ThemeTables>::adopt(new ThemeTables(source)))
{
}

// Defined here because theme.h only forward-declares XmlNode, and destroying the documents needs
// the complete type.
Theme::~Theme() = default;

// Each step that fails has already set error, and returning null drops the half-filled theme
// together with the warnings it collected. Warnings alone never make the load fail.
SharedPtr<Theme> Theme::load(ThemeSource* source, const std::string& language, std::string& error)
{
    if (!source)
    {
        error = "no theme source";
        return nullptr;
    }
    SharedPtr<Theme> theme = SharedPtr<Theme>::adopt(new Theme(source));
    std::unique_ptr<XmlNode> root;
    if (!theme->readDocument(kThemeFile, root, error))
        return nullptr;
    if (root->name != "Theme")
    {
        error =
            source->describe() + "/" + kThemeFile + ": the root element is <" + root->name + ">, not <Theme>";
        return nullptr;
    }
    // Has to run before readTheme, which expands the window class titles with these strings; in
    // the other order a title "$NAME" would keep its variable.
    if (!theme->readStrings(language, error))
        return nullptr;
    theme->readTheme(*root);
    if (!theme->readForms(error))
        return nullptr;
    // The caller's string may still hold text from an earlier attempt; after a success it is
    // empty.
    error.clear();
    return theme;
}

// When the file cannot be read, root is left as it was; otherwise it takes the parser's result,
// which is null for a document that was refused.
bool Theme::readDocument(const std::string& path, std::unique_ptr<XmlNode>& root, std::string& error)
{
    std::vector<uint8> bytes;
    if (!source->readFile(path, bytes))
    {
        error = source->describe() + "/" + path + ": cannot be read";
        return false;
    }
    // Named in full: the error reaches users who have more than one theme.
    root = parseXmlDocument(bytes.data(), int64(bytes.size()), source->describe() + "/" + path, error);
    return root != nullptr;
}

// Picks one file and reads only that: a key missing from strings/de.xml is not looked for in
// strings/en.xml. The fallback covers a language file that is absent; one that exists but cannot
// be parsed fails the load.
bool Theme::readStrings(const std::string& language, std::string& error)
{
    std::string path = std::string(kStringsFolder) + "/" + language + ".xml";
    // The language is spliced into the path as the caller gave it, so the confinement test has to
    // stand before the first question to the source.
    if (language.empty() || !ThemeSource::isConfinedPath(path) || !source->fileExists(path))
        path = std::string(kStringsFolder) + "/" + kFallbackLanguage + ".xml";
    // Strings are optional: with neither file present the table stays empty and expand leaves the
    // variables as written.
    if (!source->fileExists(path))
        return true;
    std::unique_ptr<XmlNode> root;
    if (!readDocument(path, root, error))
        return false;
    for (const auto& entry : root->children)
    {
        if (entry->name != "String")
        {
            warn(path + ": unknown element <" + entry->name + ">");
            continue;
        }
        const std::string* key = entry->find("key");
        if (!key)
        {
            warn(path + ": <String> without key");
            continue;
        }
        // The attribute wins over the element's content, even when it is empty. A key given twice
        // takes the later text, unlike styles and forms, where the first one holds.
        const std::string* text = entry->find("text");
        strings[*key] = text ? *text : entry->text;
    }
    return true;
}

// Goes over the sections twice and copies out all it needs, since load destroys the parsed
// theme.xml when it returns. A colour, font, metric, image, cursor or resource whose name comes
// again replaces the earlier one.
void Theme::readTheme(const XmlNode& root)
{
    name = root.get("name");
    // Styles refer to colours, fonts and metrics, so those come first whatever their order.
    for (const auto& section : root.children)
    {
        const std::string& kind = section->name;
        for (const auto& entry : section->children)
        {
            const std::string entryName = entry->get("name");
            if (kind == "Colors" && entry->name == "Color")
            {
                Color color;
                if (tables->parseColor(entry->get("value"), color))
                    tables->colors[entryName] = color;
                else
                    warn("colour \"" + entryName + "\": cannot read \"" + entry->get("value") + "\"");
            }
            else if (kind == "Fonts" && entry->name == "Font")
            {
                Font font;
                font.face = entry->get("face", font.face);
                tables->parseMetric(entry->get("size", "12"), font.size);
                // Searched as substrings, so "bold italic" and "italic,bold" both set the two
                // flags.
                const std::string style = entry->get("style");
                if (style.find("bold") != std::string::npos)
                    font.style |= Font::kBold;
                if (style.find("italic") != std::string::npos)
                    font.style |= Font::kItalic;
                tables->fonts[entryName] = font;
            }
            else if (kind == "Metrics" && entry->name == "Metric")
            {
                float value = 0;
                if (tables->parseMetric(entry->get("value"), value))
                    tables->metrics[entryName] = value;
                else
                    warn("metric \"" + entryName + "\": cannot read \"" + entry->get("value") + "\"");
            }
        }
    }
    // The second pass handles what may depend on the first. Several sections of one kind add up,
    // and window classes and workspaces keep the order they are written in.
    for (const auto& section : root.children)
    {
        const std::string& kind = section->name;
        if (kind == "Colors" || kind == "Fonts" || kind == "Metrics")
            continue;
        if (kind == "Styles")
        {
            readStyles(*section);
            continue;
        }
        for (const auto& entry : section->children)
        {
            const std::string entryName = entry->get("name");
            if (kind == "Images" && entry->name == "Image")
            {
                ThemeTables::ImageEntry image{entry->get("file"), {}};
                const std::string frames = entry->get("frames");
                // Splits at blanks and drops empty pieces. For "a  b" the first round takes "a"
                // and moves start to 2; there end is 2 as well, so nothing is added; from 3 no
                // blank is found, min turns npos into the size 4 and "b" is taken. Start is then 5
                // and the loop ends.
                for (size_t start = 0; start < frames.size();)
                {
                    const size_t end = std::min(frames.find(' ', start), frames.size());
                    if (end > start)
                        image.frames.push_back(frames.substr(start, end - start));
                    start = end + 1;
                }
                tables->images[entryName] = std::move(image);
            }
            else if (kind == "Cursors" && entry->name == "Cursor")
                tables->cursors[entryName] = Cursor{entry->get("file"), parsePoint(entry->get("hotspot"))};
            else if (kind == "WindowClasses" && entry->name == "WindowClass")
                windowClasses.push_back({entryName, expand(entry->get("title")), entry->get("form"),
                                         entry->get("controller"), entry->get("group"),
                                         entry->get("alwaysontop") == "true", entry->get("commandcategory"),
                                         entry->get("commandname")});
            else if (kind == "Workspaces" && entry->name == "Workspace")
            {
                Workspace workspace{entryName, {}};
                for (const auto& perspective : entry->children)
                    if (perspective->name == "Perspective")
                        workspace.perspectives.push_back(
                            {perspective->get("name"), perspective->get("frame")});
                    else
                        warn("workspace \"" + entryName + "\": unknown element <" + perspective->name + ">");
                workspaces.push_back(std::move(workspace));
            }
            else if (kind == "Resources" && entry->name == "Resource")
            {
                auto resource = SharedPtr<ThemeResource>::adopt(new ThemeResource);
                resource->name = entryName;
                // Copied as plain text, so a resource does not point into the XML tree and can
                // outlive it.
                for (const auto& [key, value] : entry->attributes)
                    resource->attributes[key] = value;
                for (const auto& item : entry->children)
                {
                    ThemeResource::Item added{item->name, {}};
                    for (const auto& [key, value] : item->attributes)
                        added.attributes[key] = value;
                    resource->items.push_back(std::move(added));
                }
                resources[entryName] = resource;
            }
            else
                warn("theme.xml: unknown element <" + entry->name + "> in <" + kind + ">");
        }
        // An unknown section with two children gives three warnings: one for each child from the
        // branch above and this one. This test also catches an unknown section that is empty.
        if (kind != "Images" && kind != "Cursors" && kind != "WindowClasses" && kind != "Workspaces" &&
            kind != "Resources")
            warn("theme.xml: unknown section <" + kind + ">");
    }
    // Checked once all sections are read, so a cursor that was replaced is judged by its final
    // file. A missing file only warns; the entry stays in the table.
    for (const auto& [cursorName, cursor] : tables->cursors)
        if (!source->fileExists(cursor.file))
            warn("cursor \"" + cursorName + "\": image file \"" + cursor.file + "\" not found");
}

// Creates the styles first and links them to their parents afterwards. The linking happens at the
// end of each Styles section, so a parent is found in the same section or an earlier one.
void Theme::readStyles(const XmlNode& section)
{
    std::vector<std::pair<SharedPtr<VisualStyle>, std::string>> inherits;
    for (const auto& entry : section.children)
    {
        if (entry->name != "Style")
        {
            warn("theme.xml: unknown element <" + entry->name + "> in <Styles>");
            continue;
        }
        const std::string styleName = entry->get("name");
        // Tested before any attribute is read, so nothing of the second definition, not even its
        // parent, mixes into the first.
        if (styles.count(styleName))
        {
            warn("style \"" + styleName + "\" defined twice; the first one holds");
            continue;
        }
        auto style = SharedPtr<VisualStyle>::adopt(new VisualStyle(styleName, tables.get()));
        // "name" and "inherit" steer the reading and are no look attributes, so they are kept out
        // of the style.
        for (const auto& [key, value] : entry->attributes)
            if (key != "name" && key != "inherit")
                style->setAttribute(key, value);
        if (const std::string* parentName = entry->find("inherit"))
            inherits.emplace_back(style, *parentName);
        styles[styleName] = style;
    }
    // Parents may be written after the styles that inherit them.
    for (const auto& [style, parentName] : inherits)
    {
        // A link that fails costs only a warning: the style stays in the map with its own
        // attributes. Links are made one at a time in the order written, and a false from
        // setParent is reported as a loop in the chain.
        auto parent = styles.find(parentName);
        if (parent == styles.end())
            warn("style \"" + style->getName() + "\" inherits unknown style \"" + parentName + "\"");
        else if (!style->setParent(parent->second.get()))
            warn("style \"" + style->getName() + "\" inherits itself through \"" + parentName + "\"");
    }
}

// A file holds either one form as its root element or several under a root whose name is not
// checked. Files with another extension are passed over, but an .xml file that cannot be read or
// parsed fails the whole load.
bool Theme::readForms(std::string& error)
{
    for (const std::string& file : source->listFiles(kFormsFolder))
    {
        if (!endsWith(file, ".xml"))
            continue;
        const std::string path = std::string(kFormsFolder) + "/" + file;
        std::unique_ptr<XmlNode> root;
        if (!readDocument(path, root, error))
            return false;
        std::vector<const XmlNode*> found;
        if (root->name == "Form")
            found.push_back(root.get());
        else
            for (const auto& child : root->children)
                if (child->name == "Form")
                    found.push_back(child.get());
                else
                    warn(path + ": unknown element <" + child->name + ">");
        for (const XmlNode* form : found)
        {
            const std::string formName = form->get("name");
            // emplace leaves an existing entry alone and reports false, which is how the first
            // form of a name holds. Between files, the order of listFiles decides which one is
            // first.
            if (formName.empty())
                warn(path + ": a form without a name");
            else if (!forms.emplace(formName, form).second)
                warn(path + ": form \"" + formName + "\" defined twice; the first one holds");
        }
        // The forms map holds raw pointers into this tree, so the document must live as long as
        // the map. Moving the unique_ptr, now or when the vector grows, does not move the nodes,
        // and the pointers stay valid.
        documents.push_back(std::move(root));
    }
    return true;
}

VisualStyle* Theme::getStyle(const std::string& styleName) const
{
    auto found = styles.find(styleName);
    return found == styles.end() ? nullptr : found->second.get();
}

const XmlNode* Theme::getForm(const std::string& formName) const
{
    auto found = forms.find(formName);
    return found == forms.end() ? nullptr : found->second;
}

// The names come out sorted, since they are read from a std::map.
std::vector<std::string> Theme::getFormNames() const
{
    std::vector<std::string> names;
    for (const auto& [formName, form] : forms)
        names.push_back(formName);
    return names;
}

const Theme::Cursor* Theme::getCursor(const std::string& cursorName) const
{
    auto found = tables->cursors.find(cursorName);
    return found == tables->cursors.end() ? nullptr : &found->second;
}

// A linear search, so the first of several classes with one name is returned. The pointer goes
// into the vector and would be lost if a class were added after load.
const Theme::WindowClass* Theme::getWindowClass(const std::string& className) const
{
    for (const WindowClass& windowClass : windowClasses)
        if (windowClass.name == className)
            return &windowClass;
    return nullptr;
}

// Null means the key is unknown, while an empty translation is a valid result; expand relies on
// the difference.
const std::string* Theme::translate(const std::string& key) const
{
    auto found = strings.find(key);
    return found == strings.end() ? nullptr : &found->second;
}

// Goes over the text once and does not look again at what it inserts, so a translation containing
// "$" cannot cause a loop. With HELLO as "Hi" and no NAME, "$HELLO, $NAME!" becomes "Hi, $NAME!".
std::string Theme::expand(const std::string& text) const
{
    if (text.find('$') == std::string::npos)
        return text;
    std::string result;
    for (size_t i = 0; i < text.size();)
    {
        if (text[i] != '$')
        {
            result += text[i++];
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && isVariableChar(text[end]))
            ++end;
        // A "$" with no name after it leaves end at i + 1: no lookup is made, the single "$" is
        // copied and i still advances. "$$A" therefore gives "$" followed by the value of A.
        const std::string* value = end > i + 1 ? translate(text.substr(i + 1, end - i - 1)) : nullptr;
        result += value ? *value : text.substr(i, end - i);
        i = end;
    }
    return result;
}

SharedPtr<View> Theme::createFormView(const std::string& formName, IUnknown* controller)
{
    const XmlNode* form = getForm(formName);
    if (!form)
    {
        warn("unknown form \"" + formName + "\"");
        return nullptr;
    }
    // A new builder for each call, so the limits on views and depth count from zero for this view
    // tree.
    FormBuilder builder(*this);
    return builder.build(*form, controller);
}

IVisualStyle* Theme::getVisualStyle(const char* styleName)
{
    // The null test has to come before getStyle, whose std::string parameter cannot be made from a
    // null pointer.
    return styleName ? getStyle(styleName) : nullptr;
}

// A null name returns null without a warning, while a name that is not found is also reported by
// createFormView.
IView* Theme::createView(const char* formName, IUnknown* controller)
{
    SharedPtr<View> view = formName ? createFormView(formName, controller) : nullptr;
    if (!view)
        return nullptr;
    // detach passes the reference on to the caller; returning the plain pointer would let the
    // SharedPtr release it on the way out.
    return view.detach();
}

IUnknown* Theme::getResource(const char* resourceName)
{
    // A null name is looked up as the empty one, because std::string cannot be built from null.
    auto found = resources.find(resourceName ? resourceName : "");
    return found == resources.end() ? nullptr : found->second.get();
}

IUnknown* Theme::getImage(const char* imageName)
{
    if (!imageName)
        return nullptr;
    // The tables keep every image they loaded, so the pointer stays valid with the theme.
    return tables->getImage(imageName, 1.f).get();
}

} // namespace Zyk
