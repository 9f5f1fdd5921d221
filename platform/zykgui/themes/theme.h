// Theme: one loaded theme package (a folder or a package file with the layout SKINS.md
// describes): theme.xml's colours, fonts, metrics, styles, images, cursors, window classes,
// workspaces and named resources, the forms of forms/*.xml and the translations of
// strings/<language>.xml.
//
// Loading is tolerant where a theme author's slip should cost one thing, not the program: an
// unknown style to inherit, an unknown element or a reference that names nothing loads with a
// warning naming it (getWarnings), and the rest works. A file that is not well-formed XML fails
// the load with its name and line.
//
// Counted; views made from it keep what they draw with (styles, tables) alive on their own.
// Main thread only.
#pragma once

#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/visualstyle.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zyk
{

class ThemeSource;
class View;
struct XmlNode;

// A named resource: its attributes and items, as written.
class ZYKGUI_API ThemeResource final : public RefCounted<IUnknown>
{
public:
    struct Item
    {
        std::string kind;
        std::map<std::string, std::string> attributes;
    };
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<Item> items;
};

class ZYKGUI_API Theme final : public RefCounted<ITheme>
{
public:
    using Cursor = ThemeTables::CursorEntry;
    struct WindowClass
    {
        std::string name;
        std::string title; // with $VAR expanded
        std::string form;
        std::string controller;
        std::string group;
        bool alwaysOnTop = false;
        // The command that opens the window; both empty when none does.
        std::string commandCategory;
        std::string commandName;
    };
    struct Perspective
    {
        std::string name;
        std::string frame;
    };
    struct Workspace
    {
        std::string name;
        std::vector<Perspective> perspectives;
    };

    // Loads a theme from its source in the language (its strings/<language>.xml, else
    // strings/en.xml, else none). Null with error set when theme.xml or a form or strings file
    // is missing where required or not well formed.
    static SharedPtr<Theme> load(ThemeSource* source, const std::string& language, std::string& error);

    const std::string& getName() const { return name; }
    VisualStyle* getStyle(const std::string& styleName) const;
    ThemeTables& getTables() const { return *tables; }
    const XmlNode* getForm(const std::string& formName) const;
    std::vector<std::string> getFormNames() const;
    const Cursor* getCursor(const std::string& cursorName) const;
    const WindowClass* getWindowClass(const std::string& className) const;
    const std::vector<WindowClass>& getWindowClasses() const { return windowClasses; }
    const std::vector<Workspace>& getWorkspaces() const { return workspaces; }
    // The translation of a key; null when the table has none.
    const std::string* translate(const std::string& key) const;
    // Replaces every "$NAME" (letters, digits, "_" and ".") that the translation table knows;
    // unknown variables stay as written.
    std::string expand(const std::string& text) const;
    const std::vector<std::string>& getWarnings() const { return tables->getWarnings(); }
    void warn(std::string text) const { tables->warn(std::move(text)); }

    // The view of the form bound to the controller; null when there is no such form.
    SharedPtr<View> createFormView(const std::string& formName, IUnknown* controller);

    // ITheme
    const char* getThemeName() const override { return name.c_str(); }
    IVisualStyle* getVisualStyle(const char* styleName) override;
    IView* createView(const char* formName, IUnknown* controller) override;
    IUnknown* getResource(const char* resourceName) override;
    IUnknown* getImage(const char* imageName) override;

    ~Theme() override;

private:
    explicit Theme(ThemeSource* source);
    bool readDocument(const std::string& path, std::unique_ptr<XmlNode>& root, std::string& error);
    void readTheme(const XmlNode& root);
    void readStyles(const XmlNode& section);
    bool readForms(std::string& error);
    bool readStrings(const std::string& language, std::string& error);

    SharedPtr<ThemeSource> source;
    SharedPtr<ThemeTables> tables;
    std::string name;
    std::map<std::string, SharedPtr<VisualStyle>> styles;
    std::vector<std::unique_ptr<XmlNode>> documents; // form files, owning the form nodes
    std::map<std::string, const XmlNode*> forms;
    std::map<std::string, std::string> strings;
    std::vector<WindowClass> windowClasses;
    std::vector<Workspace> workspaces;
    std::map<std::string, SharedPtr<ThemeResource>> resources;
};

} // namespace Zyk
