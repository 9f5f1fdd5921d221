// ParamBinding: ties one control to one parameter. A control names its parameter (a form's
// "param"); the binding finds it through the control's controller, holds a reference on it while
// bound, observes it and tells the control when it signals "changed", and reads the value and
// the text the control shows. It reaches parameters and controllers only through their pure
// interfaces, so every module's parameters bind alike.
//
// The control owns its binding (the binding is not counted) and must outlive it. Main thread
// only, like the parameters.
#pragma once

#include "platform/base/export.h"
#include "platform/base/observer.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"

namespace Zyk
{

class CString;
class String;
class Variant;
struct IController;
struct IParameter;

class ZYKGUI_API ParamBinding final : public Uncounted<IObserver>
{
public:
    // What the bound control is told.
    struct Listener
    {
        // The parameter signalled "changed": its value, state or text may differ now. The
        // listener may unbind, rebind or destroy the binding here.
        virtual void paramChanged(ParamBinding& binding) = 0;
        // The parameter asked for the keyboard focus ("requestFocus"): its controller wants the
        // user to edit it now.
        virtual void paramFocusRequested(ParamBinding&) {}

    protected:
        ~Listener() = default;
    };

    explicit ParamBinding(Listener& listener) : listener(listener) {}
    ParamBinding(const ParamBinding&) = delete;
    ParamBinding& operator=(const ParamBinding&) = delete;
    ~ParamBinding();

    // Binds the controller's parameter of that name; false, and unbound, when there is no
    // controller or it has no such parameter.
    bool bind(IController* controller, const CString& name);
    // Binds the parameter; null unbinds.
    void bind(IParameter* parameter);
    void unbind() { bind(nullptr); }

    // Not counted for the caller; null while unbound.
    IParameter* getParameter() const { return parameter.get(); }

    // What the control shows: an empty value, 0 and an empty text while unbound.
    void getValue(Variant& value) const;
    float getNormalized() const;
    // The parameter's text, through its formatter when it has one.
    void getText(String& text) const;

    void notify(ISubject* subject, IMessage& message) override;

private:
    Listener& listener;
    SharedPtr<IParameter> parameter;
};

} // namespace Zyk
