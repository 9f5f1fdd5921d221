// FormBuilder: makes the view tree of one form of a theme, bound to a controller. See SKINS.md
// for the elements and attributes. Each element becomes a control of its kind with its own
// style (the element's look attributes over its named style); "param" binds the control
// through the current controller, "controller" switches the controller for a subtree,
// "visible", "enabled" and a Variant's "property" follow controller properties, "Form" with
// "ref" nests another form and "View" asks the controller's view factory.
//
// Whatever names nothing (a kind, a style, an image, a parameter, a property, a controller, a
// form) is reported through the theme's warnings and left out; the rest of the form works.
// Used on the main thread, for one build at a time.
#pragma once

#include "platform/base/sharedptr.h"

#include <string>
#include <vector>

namespace Zyk
{

class Control;
class Theme;
class View;
class VisualStyle;
struct IController;
struct IUnknown;
struct XmlNode;

class FormBuilder
{
public:
    // Forms may nest others this deep; deeper (or a form that includes itself) is refused.
    static constexpr int32 kMaxFormDepth = 16;
    // At most this many views per build, so a theme cannot make the GUI build without end.
    static constexpr int32 kMaxViews = 20000;
    // Views nest at most this deep (across nested forms), so drawing and hit testing, which
    // walk the tree recursively, stay within the stack.
    static constexpr int32 kMaxViewDepth = 128;

    explicit FormBuilder(Theme& theme) : theme(theme) {}

    // The form's root view, sized by its "size"; null only when the element is no form.
    SharedPtr<View> build(const XmlNode& form, IUnknown* controller);
    // The controller a "controller" attribute names, seen from current; null (with a warning
    // naming it) when it names nothing. holder keeps it alive.
    IController* resolveController(IController* current, const std::string& path, const std::string& context,
                                   SharedPtr<IUnknown>& holder);

private:
    SharedPtr<View> buildForm(const XmlNode& form, IController* controller, const std::string& context);
    SharedPtr<View> buildElement(const XmlNode& element, IController* controller, const std::string& context);
    // A form's "minsize" and "maxsize" as its root's size limits.
    void readSizeLimits(View& root, const XmlNode& form, const std::string& formName);
    void buildChildren(View& parent, const XmlNode& element, IController* controller,
                       const std::string& context);
    SharedPtr<VisualStyle> makeStyle(const XmlNode& element, const std::string& context);
    SharedPtr<View> makeCustomView(const XmlNode& element, IController* controller,
                                   const std::string& context);
    void bindStates(Control& control, const XmlNode& element, IController* controller,
                    const std::string& context);

    Theme& theme;
    std::vector<std::string> openForms;
    int32 views = 0;
    int32 depth = 0;
};

} // namespace Zyk
