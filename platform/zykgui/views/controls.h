// The control kinds of forms (SKINS.md lists them with the attributes each reads). A control
// is a view that may be bound to one parameter of its controller: it shows the parameter's
// value and text, follows its "changed" signal by repainting its own rectangle, and edits it
// in gestures (beginEdit, setValue, endEdit). Every look attribute comes from the control's
// visual style, which the form builder gives it (the element's own attributes over its named
// style).
//
// Main thread only, like the parameters.
#pragma once

#include "platform/zykgui/views/parambinding.h"
#include "platform/zykgui/views/view.h"

#include <functional>
#include <memory>
#include <string>

namespace Zyk
{

class Variant;

// Something a view keeps for as long as it lives: a binding of a view state to a controller
// property, the controller of a subtree.
struct ViewAttachment
{
    virtual ~ViewAttachment() = default;
};

// Calls back when a property (a parameter of the controller) changes, with its value as int.
class PropertyWatcher final : public ViewAttachment, public ParamBinding::Listener
{
public:
    using Callback = std::function<void(int32)>;
    PropertyWatcher(IParameter* parameter, Callback callback);
    void paramChanged(ParamBinding& binding) override;
    int32 getValue() const;

private:
    ParamBinding binding{*this};
    Callback callback;
};

class ZYKGUI_API Control : public View, public ParamBinding::Listener
{
public:
    Control();
    ~Control() override;

    ParamBinding& getBinding() { return binding; }
    IParameter* getParameter() const { return binding.getParameter(); }
    // The text the control shows when it has no parameter (already expanded).
    void setTitle(std::string text);
    const std::string& getTitle() const { return title; }

    void attach(std::unique_ptr<ViewAttachment> attachment) { attachments.push_back(std::move(attachment)); }

    // What the control shows: the parameter's text (a bare number with the form's unit), else
    // the title.
    std::string displayText() const;
    // The tooltip when one is set, else the parameter's text.
    std::string getTooltipText() const override;

    // ParamBinding::Listener: the control repaints its own rectangle and nothing else.
    void paramChanged(ParamBinding& binding) override;
    // A control that takes the focus takes it when its parameter asks, while the user can
    // reach it.
    void paramFocusRequested(ParamBinding& binding) override;

protected:
    // True while the control may change its parameter (bound, enabled, not read-only).
    bool canEdit() const;
    // The edit gesture: begin and end are paired even when the pointer leaves the window.
    void beginEdit();
    void endEdit();
    void setValue(const Variant& value);
    void setNormalized(float value);
    bool isEditing() const { return editing; }

    // Look attributes from the style, with the control kinds' defaults.
    Color styleColor(const char* key, Color fallback) const;
    Font styleFont() const;
    std::string styleString(const char* key, const char* fallback = "") const;
    float styleMetric(const char* key, float fallback) const;
    int32 intValue() const;
    void drawBackground(Graphics& graphics);
    void drawLabel(Graphics& graphics, const Rect& rect, const std::string& text);

private:
    ParamBinding binding{*this};
    std::string title;
    bool editing = false;
    std::vector<std::unique_ptr<ViewAttachment>> attachments;
};

// Creates a control of a kind ("Label", "Toggle", ...); null for an unknown kind.
ZYKGUI_API SharedPtr<Control> createControl(const std::string& kind);

// A Variant shows its child i while its property is i.
class ZYKGUI_API VariantView final : public Control
{
public:
    void select(int32 index);
    int32 getSelected() const { return selected; }

protected:
    void childrenChanged() override { select(selected); }

private:
    int32 selected = 0;
};

} // namespace Zyk
