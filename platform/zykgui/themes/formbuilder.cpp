/*
 * Turns the XML description of a form into a tree of views. The root goes through buildForm; from
 * there buildChildren and buildElement call each other down the tree, and an element that refers
 * to another form leads back into buildForm. The controller travels down as a plain pointer and
 * can be replaced for a subtree, while attachments on the controls hold references. Names and
 * values that cannot be resolved are reported through theme.warn, and the rest of the form is
 * still built. The open form names, the depth and the view count limit how far the recursion can
 * go.
 */
#include "platform/zykgui/themes/formbuilder.h"

#include "platform/base/icontroller.h"
#include "platform/base/iparameter.h"
#include "platform/base/iviewfactory.h"
#include "platform/zykgui/itemviews/listview.h"
#include "platform/zykgui/itemviews/treeview.h"
#include "platform/zykgui/themes/theme.h"
#include "platform/zykgui/themes/themexml.h"
#include "platform/zykgui/views/controls.h"
#include "platform/zyksystem/iobjecttable.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>

namespace Zyk
{

namespace
{

// Attributes that place and bind a view; every other attribute of an element is a look
// attribute and goes into the element's own style.
const std::set<std::string, std::less<>> kStructuralAttributes = {
    "rect", "size",  "name", "param",   "style", "controller", "visible", "enabled", "property",
    "ref",  "title", "text", "tooltip", "data",  "model",      "attach",  "minsize", "maxsize"};

// Keeps the sums in parseRect small: an x and a width at this limit add up to 2097152, far inside
// int32.
constexpr int32 kMaxViewSide = 1 << 20;

// "x,y,w,h" or "w,h" (at 0,0); false for anything else, or sizes out of bounds.
bool parseRect(const std::string& text, Rect& rect)
{
    int32 numbers[4] = {};
    int32 count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && count < 4)
    {
        while (p < end && *p == ' ')
            ++p;
        auto [next, error] = std::from_chars(p, end, numbers[count]);
        if (error != std::errc())
            return false;
        ++count;
        p = next;
        while (p < end && *p == ' ')
            ++p;
        if (p < end && *p != ',')
            return false;
        if (p < end)
            ++p;
    }
    // A fifth number leaves p short of the end, so "1,2,3,4,5" is refused here, as are one or
    // three numbers. The caller's rect is written only after all checks, so a failed read leaves
    // it as it was.
    if (p != end || (count != 2 && count != 4))
        return false;
    const int32 x = count == 4 ? numbers[0] : 0, y = count == 4 ? numbers[1] : 0;
    // Width and height are the last two numbers in either form. "10,20,30,40" becomes left 10, top
    // 20, right 40 and bottom 60; "30,40" starts at 0,0.
    const int32 w = numbers[count - 2], h = numbers[count - 1];
    if (w < 0 || h < 0 || w > kMaxViewSide || h > kMaxViewSide || std::abs(x) > kMaxViewSide ||
        std::abs(y) > kMaxViewSide)
        return false;
    rect = {x, y, x + w, y + h};
    return true;
}

// "left top right bottom" (any of them, space separated), "all" or "none"; false for another word.
bool parseAttachment(const std::string& text, int32& edges)
{
    static const std::pair<std::string_view, int32> kEdges[] = {
        {"left", kAttachLeft},     {"top", kAttachTop}, {"right", kAttachRight},
        {"bottom", kAttachBottom}, {"all", kAttachAll}, {"none", kAttachNone}};
    // An empty text is valid and gives no edges. After a false return, edges can hold the words
    // read so far, so the caller must not use it.
    edges = kAttachNone;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word(text.data() + start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        const auto* found = std::find_if(std::begin(kEdges), std::end(kEdges),
                                         [&](const auto& edge) { return edge.first == word; });
        if (found == std::end(kEdges))
            return false;
        edges |= found->second;
    }
    return true;
}

template <class Interface>
SharedPtr<Interface> queryAs(IUnknown* object)
{
    void* found = nullptr;
    if (!object || object->queryInterface(Interface::iid, &found) != kResultOk || !found)
        return nullptr;
    // The reference that queryInterface hands out belongs to the caller, so adopt takes it over
    // without adding another.
    return SharedPtr<Interface>::adopt(static_cast<Interface*>(found));
}

// Keeps the controller of a subtree alive as long as the subtree.
struct ControllerHold final : ViewAttachment
{
    explicit ControllerHold(SharedPtr<IUnknown> held) : held(std::move(held)) {}
    SharedPtr<IUnknown> held;
};

} // namespace

SharedPtr<View> FormBuilder::build(const XmlNode& form, IUnknown* controller)
{
    if (form.name != "Form")
        return nullptr;
    SharedPtr<IController> root = queryAs<IController>(controller);
    // No controller at all is allowed and gives no warning; an object that lacks IController is
    // reported, and the form is then built without one.
    if (controller && !root)
        theme.warn("form \"" + form.get("name") + "\": the controller has no parameters (no IController)");
    SharedPtr<View> view = buildForm(form, root.get(), form.get("name"));
    // The cast holds because buildForm makes its root with createControl("Form"). The tree was
    // built with the plain pointer root.get(), so the root view has to keep a reference after the
    // local one is gone.
    if (auto* control = static_cast<Control*>(view.get()); control && root)
        control->attach(std::make_unique<ControllerHold>(SharedPtr<IUnknown>(root.get())));
    return view;
}

SharedPtr<View> FormBuilder::buildForm(const XmlNode& form, IController* controller,
                                       const std::string& context)
{
    const std::string formName = form.get("name");
    // openForms is the stack of forms under construction, so a form A that holds B that holds A
    // stops here. The same form twice side by side is fine, as its name is popped in between. This
    // return comes before the push, which keeps push and pop paired.
    if (int32(openForms.size()) >= kMaxFormDepth ||
        std::find(openForms.begin(), openForms.end(), formName) != openForms.end())
    {
        theme.warn("form \"" + context + "\": form \"" + formName + "\" nests itself or too deep");
        return nullptr;
    }
    openForms.push_back(formName);
    SharedPtr<Control> root = createControl("Form");
    root->setName(form.get("name"));
    Rect size;
    if (const std::string* text = form.find("size"); text && !parseRect(*text, size))
        theme.warn("form \"" + formName + "\": cannot read size \"" + *text + "\"");
    // Set before the children are built, because a child without a rect takes over the size its
    // parent has by then. An unreadable size leaves the default Rect.
    root->setRect(size);
    readSizeLimits(*root, form, formName);
    SharedPtr<VisualStyle> style = makeStyle(form, formName);
    root->setStyle(style.get());
    buildChildren(*root, form, controller, formName);
    openForms.pop_back();
    return SharedPtr<View>(root.get());
}

void FormBuilder::readSizeLimits(View& root, const XmlNode& form, const std::string& formName)
{
    const std::string* minText = form.find("minsize");
    const std::string* maxText = form.find("maxsize");
    if (!minText && !maxText)
        return;
    SizeLimits limits;
    Rect read;
    // A text with a position other than 0,0 is refused, since right and bottom would then no
    // longer be the width and the height.
    if (minText && parseRect(*minText, read) && read.left == 0 && read.top == 0)
        limits.minimum = {read.right, read.bottom};
    else if (minText)
        theme.warn("form \"" + formName + "\": cannot read minsize \"" + *minText + "\"");
    if (maxText && parseRect(*maxText, read) && read.left == 0 && read.top == 0)
        limits.maximum = {std::min(read.right, SizeLimits::kUnlimited),
                          std::min(read.bottom, SizeLimits::kUnlimited)};
    else if (maxText)
        theme.warn("form \"" + formName + "\": cannot read maxsize \"" + *maxText + "\"");
    // The minimum wins over a smaller maximum: minsize "200,100" with maxsize "150,300" gives a
    // maximum of 200,300.
    limits.maximum = {std::max(limits.maximum.x, limits.minimum.x),
                      std::max(limits.maximum.y, limits.minimum.y)};
    root.setSizeLimits(limits);
}

void FormBuilder::buildChildren(View& parent, const XmlNode& element, IController* controller,
                                const std::string& context)
{
    // The depth runs on through nested forms, as buildForm comes through here as well. An element
    // without children passes at the limit without a warning, since nothing is left out.
    if (!element.children.empty() && depth >= kMaxViewDepth)
    {
        theme.warn("form \"" + context + "\": views nested deeper than " + std::to_string(kMaxViewDepth) +
                   " are left out");
        return;
    }
    ++depth;
    for (const auto& child : element.children)
    {
        SharedPtr<View> view = buildElement(*child, controller, context);
        if (!view)
            continue;
        // A form reference with a size attribute keeps the rect that buildForm gave it; with
        // neither rect nor size it is stretched over the parent like any other child.
        if (!child->find("rect") && (child->name != "Form" || !child->find("size")))
        {
            view->setRect(parent.getLocalRect());
            // Filling its parent, it goes on filling it.
            if (!child->find("attach"))
                view->setAttachment(kAttachAll);
        }
        parent.addChild(view.get());
    }
    --depth;
}

SharedPtr<View> FormBuilder::buildElement(const XmlNode& element, IController* controller,
                                          const std::string& context)
{
    // The count goes on past the limit, so the warning comes just once, at kMaxViews + 1, and
    // later elements are dropped silently.
    if (++views > kMaxViews)
    {
        if (views == kMaxViews + 1)
            theme.warn("form \"" + context + "\": more than " + std::to_string(kMaxViews) +
                       " views; the rest is left out");
        return nullptr;
    }
    const std::string& kind = element.name;
    // A subtree with a controller of its own; its views keep that controller alive.
    SharedPtr<IUnknown> heldController;
    // The new controller applies to this element and what is below it, not to its siblings. If the
    // path fails it becomes null, so names further down are not looked up in the outer controller
    // by accident.
    if (const std::string* path = element.find("controller"))
        controller = resolveController(controller, *path, context, heldController);

    SharedPtr<View> view;
    SharedPtr<Control> control;
    if (kind == "Form" && element.find("ref"))
    {
        const std::string ref = element.get("ref");
        const XmlNode* form = theme.getForm(ref);
        if (!form)
            theme.warn("form \"" + context + "\": unknown form \"" + ref + "\"");
        else
            view = buildForm(*form, controller, context);
        if (!view)
            return nullptr;
        control = SharedPtr<Control>(static_cast<Control*>(view.get()));
    }
    else if (kind == "View")
    {
        view = makeCustomView(element, controller, context);
        if (!view)
            return nullptr;
    }
    else
    {
        control = createControl(kind);
        if (!control)
        {
            // A container stands in for the unknown kind, so the children of the element are still
            // built and placed.
            theme.warn("form \"" + context + "\": unknown control kind <" + kind + ">");
            control = createControl("Container");
        }
        view = SharedPtr<View>(control.get());
        SharedPtr<VisualStyle> style = makeStyle(element, context);
        control->setStyle(style.get());
    }

    if (const std::string* text = element.find("rect"))
    {
        Rect rect;
        if (parseRect(*text, rect))
            view->setRect(rect);
        else
            theme.warn("form \"" + context + "\": cannot read rect \"" + *text + "\"");
    }
    if (const std::string* text = element.find("attach"))
    {
        int32 edges = kAttachNone;
        if (parseAttachment(*text, edges))
            view->setAttachment(edges);
        else
            theme.warn("form \"" + context + "\": cannot read attach \"" + *text + "\"");
    }
    if (const std::string* viewName = element.find("name"))
        view->setName(*viewName);
    if (const std::string* tooltip = element.find("tooltip"))
        view->setTooltip(theme.expand(*tooltip));
    // A view from the controller's factory is finished here: title, param, model, child elements
    // and states are read for controls only.
    if (!control)
        return view;

    if (heldController)
        control->attach(std::make_unique<ControllerHold>(heldController));
    if (const std::string* title = element.find("title"))
        control->setTitle(theme.expand(*title));
    else if (const std::string* text = element.find("text"))
        control->setTitle(theme.expand(*text));
    if (const std::string* param = element.find("param"))
    {
        if (!control->getBinding().bind(controller, CString(param->c_str())))
            theme.warn("form \"" + context + "\": unknown parameter \"" + *param + "\"");
    }
    if (const std::string* modelName = element.find("model"))
    {
        // A list or a tree shows the item model that its controller offers by the name.
        IUnknown* object = controller ? controller->getObject(CString(modelName->c_str())) : nullptr;
        SharedPtr<IItemModel> model = queryAs<IItemModel>(object);
        ListView* list = kind == "ListView" ? static_cast<ListView*>(control.get()) : nullptr;
        TreeView* tree = kind == "TreeView" ? static_cast<TreeView*>(control.get()) : nullptr;
        if (list && model)
            list->setModel(model.get());
        else if (tree && model)
            tree->setModel(model.get());
        else
            theme.warn("form \"" + context + "\": no item model \"" + *modelName + "\"");
    }
    if (VisualStyle* style = control->getStyle())
        if (const std::string* image = style->findAttribute("image"))
        {
            // "@logo" and "logo" name the same image. The check only warns and leaves the style as
            // it is.
            const std::string imageName =
                !image->empty() && image->front() == '@' ? image->substr(1) : *image;
            if (!theme.getTables().images.count(imageName))
                theme.warn("form \"" + context + "\": unknown image \"" + imageName + "\"");
        }
    // For a form reference, buildForm has already built the children of the form it names;
    // elements written inside the reference itself are not built.
    if (!(kind == "Form" && element.find("ref")))
        buildChildren(*control, element, controller, context);
    // Comes after the children, because bindStates applies the current values at once, and so a
    // variant's first select runs with its children in place.
    bindStates(*control, element, controller, context);
    return view;
}

SharedPtr<VisualStyle> FormBuilder::makeStyle(const XmlNode& element, const std::string& context)
{
    SharedPtr<VisualStyle> base;
    if (const std::string* styleName = element.find("style"))
    {
        base = SharedPtr<VisualStyle>(theme.getStyle(*styleName));
        if (!base)
            theme.warn("form \"" + context + "\": unknown style \"" + *styleName + "\"");
    }
    bool own = false;
    for (const auto& [key, value] : element.attributes)
        own = own || !kStructuralAttributes.count(key);
    // Without a look attribute no new style is made: the element shares the named style itself, or
    // gets null if there is none.
    if (!own)
        return base;
    auto style = SharedPtr<VisualStyle>::adopt(new VisualStyle("", &theme.getTables()));
    // The named style becomes the parent of the new one. An element with style="Tool" and
    // image="@open" gets a style of its own that holds the image and has Tool as its parent.
    style->setParent(base.get());
    for (const auto& [key, value] : element.attributes)
        if (!kStructuralAttributes.count(key))
            style->setAttribute(key, value);
    return style;
}

IController* FormBuilder::resolveController(IController* current, const std::string& path,
                                            const std::string& context, SharedPtr<IUnknown>& holder)
{
    SharedPtr<IController> found;
    // An object URL ("object://qxapp/Launcher", or without the protocol "://Workspace/...")
    // names an object that a module published in the object table.
    if (path.find("://") != std::string::npos)
        found = queryAs<IController>(GetObjectTable().getObjectByUrl(path.c_str()));
    else
    {
        found = SharedPtr<IController>(current);
        // Walks the path one segment at a time: "a/b" looks up "a" in the current controller, then
        // "b" in what that returned. An empty segment, as in "a//b" or "a/", makes the whole path
        // fail, and so does a null current controller.
        for (size_t start = 0; found && start <= path.size();)
        {
            const size_t end = std::min(path.find('/', start), path.size());
            const std::string segment = path.substr(start, end - start);
            found =
                segment.empty() ? nullptr : queryAs<IController>(found->getObject(CString(segment.c_str())));
            start = end + 1;
        }
    }
    if (!found)
    {
        theme.warn("form \"" + context + "\": unknown controller \"" + path + "\"");
        return nullptr;
    }
    // The returned pointer is a plain one, so it is good only as long as something keeps the
    // reference in holder.
    holder = SharedPtr<IUnknown>(found.get());
    return found.get();
}

SharedPtr<View> FormBuilder::makeCustomView(const XmlNode& element, IController* controller,
                                            const std::string& context)
{
    const std::string viewName = element.get("name");
    Rect bounds;
    // The result is not checked because a bad rect leaves bounds at its default, and buildElement
    // reads the attribute again and warns.
    parseRect(element.get("rect"), bounds);
    SharedPtr<IViewFactory> factory = queryAs<IViewFactory>(controller);
    SharedPtr<IView> made;
    if (factory)
    {
        Variant data;
        if (const std::string* text = element.find("data"))
            data = Variant(String::fromUTF8(text->c_str()));
        made = SharedPtr<IView>::adopt(factory->createView(CString(viewName.c_str()), data, bounds));
    }
    View* view = View::fromIView(made.get());
    if (!view)
    {
        theme.warn("form \"" + context + "\": no view \"" + viewName + "\" from the controller");
        // An empty place keeps the layout of the rest.
        SharedPtr<Control> placeholder = createControl("Container");
        return SharedPtr<View>(placeholder.get());
    }
    SharedPtr<VisualStyle> style = makeStyle(element, context);
    // A view from the factory keeps the style it came with unless the element names a style or has
    // look attributes.
    if (style)
        view->setStyle(style.get());
    return SharedPtr<View>(view);
}

void FormBuilder::bindStates(Control& control, const XmlNode& element, IController* controller,
                             const std::string& context)
{
    auto watch = [&](const char* key, PropertyWatcher::Callback callback)
    {
        const std::string* property = element.find(key);
        if (!property)
            return;
        IParameter* parameter = controller ? controller->findParameter(CString(property->c_str())) : nullptr;
        if (!parameter)
        {
            theme.warn("form \"" + context + "\": unknown property \"" + *property + "\"");
            return;
        }
        auto watcher = std::make_unique<PropertyWatcher>(parameter, callback);
        // Called once by hand so that the control starts out with the parameter's present value;
        // the watcher brings the later changes.
        callback(watcher->getValue());
        // The callbacks use a plain pointer to the control, which works because the control owns
        // the watchers that call them.
        control.attach(std::move(watcher));
    };
    Control* target = &control;
    watch("visible", [target](int32 value) { target->setVisible(value != 0); });
    watch("enabled", [target](int32 value) { target->setEnabled(value != 0); });
    if (element.name == "Variant")
    {
        auto* variant = static_cast<VariantView*>(target);
        // A missing attribute makes watch return quietly, which suits visible and enabled. A
        // variant without a property has nothing to select by, hence the warning of its own.
        if (!element.find("property"))
            theme.warn("form \"" + context + "\": <Variant> without property");
        watch("property", [variant](int32 value) { variant->select(value); });
    }
}

} // namespace Zyk
