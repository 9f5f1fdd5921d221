/*
 * Shows the progress of long work in a themed form whose contents are five parameters. The setters
 * write to the parameters, which signal their observers; the window itself is written to directly
 * for its title alone. Beginning, ending and showing all pass through the nesting state, which
 * decides when the form opens or closes. In the other direction, an update of the cancel parameter
 * comes back through paramChanged. Parts of the work get a ProgressLevel, which passes its text
 * and cancel query to the same window.
 */
#include "platform/zykgui/progresswindow.h"

#include "platform/base/iparameter.h"
#include "platform/base/observer.h"
#include "platform/zykgui/changedmessage.h"
#include "platform/zykgui/itheme.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

namespace Zyk
{

namespace
{

std::string toUtf8(const String& text)
{
    MutableCString converted(text, kEncodingUTF8);
    return converted.str();
}

} // namespace

// One value the form shows: a text, the progress from 0 to 1, or the cancel button (0 or 1).
// Tells the window of updates and its views of changes, as parameters do.
class ProgressParam final : public RefCounted<IParameter, ISubject>
{
public:
    // Text starts empty, the other types at 0, the same values that getDefault gives. The
    // controller is kept as a plain pointer, so its owner has to disconnect it before going away.
    ProgressParam(const char* name, int32 type, int32 tag, IParamObserver* window)
        : name(name), type(type), tag(tag), controller(window),
          value(type == kString ? Variant::held(String()) : Variant(0))
    {
    }
    // Signals deferred through queueSignal are keyed by this object and are withdrawn before it is
    // gone.
    ~ProgressParam() override { GetSignalHandler().cancelSignals(this); }

    void addObserver(IObserver* observer) override { GetSignalHandler().addObserver(this, observer); }
    void removeObserver(IObserver* observer) override { GetSignalHandler().removeObserver(this, observer); }
    void signal(IMessage& message) override { GetSignalHandler().performSignal(this, message); }
    void deferSignal(IMessage* message) override { GetSignalHandler().queueSignal(this, message); }

    int32 getType() const override { return type; }
    const CString& getName() const override { return name; }
    void setName(const CString& newName) override { name = newName; }
    bool isEnabled() const override { return true; }
    void enable(bool) override {}
    bool getState(uint32) const override { return false; }
    void setState(uint32, bool) override {}
    int32 getVisualState() const override { return 0; }
    void setVisualState(int32) override {}
    void connect(IParamObserver* observer, int32 newTag) override
    {
        controller = observer;
        tag = newTag;
    }
    int32 getTag() const override { return tag; }
    IParamObserver* getController() const override { return controller; }
    void performUpdate() override
    {
        if (controller)
            controller->paramChanged(this);
    }
    void beginEdit() override {}
    void endEdit() override {}
    IParameter* getOriginal() override { return this; }
    IUnknown* resolve() override { return nullptr; }

    void getValue(Variant& result) const override { result = value; }
    // The value is bounded first and then compared, so 1.5 written to a float already at 1 changes
    // nothing and signals nothing. With update set the controller hears of a change first; the
    // observers are signalled either way, which is how a write by the window itself still reaches
    // the form.
    void setValue(const Variant& newValue, bool update) override
    {
        Variant bounded;
        boundValue(bounded, newValue);
        if (bounded == value)
            return;
        value = bounded;
        if (update)
            performUpdate();
        GetSignalHandler().signalChange(this, new ChangedMessage);
    }
    void getMin(Variant& result) const override { result = Variant(0); }
    void getMax(Variant& result) const override { result = Variant(1); }
    void setMin(const Variant&) override {}
    void setMax(const Variant&) override {}
    void getDefault(Variant& result) const override
    {
        result = type == kString ? Variant::held(String()) : Variant(0);
    }
    void setDefault(const Variant&) override {}
    void boundValue(Variant& result, const Variant& in) const override
    {
        if (type == kString)
            result = Variant::held(in.asString()); // the text outlives whoever gave it
        else if (type == kFloat)
            result = Variant(std::clamp(in.asDouble(), 0., 1.));
        else
            result = Variant(in.asInt() != 0 ? 1 : 0);
    }
    bool canIncrement() const override { return type == kToggle; }
    int32 getStepCount() const override { return type == kToggle ? 1 : 0; }
    bool setStepCount(int32) override { return false; }
    void increment() override {}
    void decrement() override {}
    void takeValue(IParameter*, bool) override {}
    float getNormalized() const override { return toNormalized(value); }
    void setNormalized(float normalized, bool update) override
    {
        setValue(Variant(double(normalized)), update);
    }
    float toNormalized(const Variant& in) const override
    {
        // Text has no position in a range and counts as 0.
        return type == kString ? 0.f : float(std::clamp(in.asDouble(), 0., 1.));
    }
    void fromNormalized(Variant& result, float normalized) const override
    {
        boundValue(result, Variant(double(normalized)));
    }
    IParamCurve* getCurve() const override { return nullptr; }
    void setCurve(IParamCurve*) override {}
    IFormatter* getFormatter() const override { return nullptr; }
    void setFormatter(IFormatter*) override {}
    void toString(String& text, const Variant& in) const override { in.toString(text); }
    void getString(String& text) const override { toString(text, value); }
    void fromString(const String& text, bool update) override
    {
        // Text can't be written to the progress or cancel parameter; for them the call does
        // nothing.
        if (type == kString)
            setValue(Variant(text), update);
    }

private:
    MutableCString name;
    int32 type;
    int32 tag;
    IParamObserver* controller; // the window, which outlives its parameters' use
    Variant value;
};

namespace
{

// A part of the work, one level down: its text is the window's detail line; the cancel
// answer is the window's.
class ProgressLevel final : public RefCounted<IProgressNotify>
{
public:
    // The level shares ownership of the window, so the window lives at least as long as any level
    // handed out.
    explicit ProgressLevel(ProgressWindow* owner) : owner(owner) {}

    void setTitle(const String&) override {}
    void setProgressText(const String& text) override { owner->setDetailText(text); }
    // Title, amount, begin and end are ignored, so that a part of the work can neither move the
    // main bar nor open or close the window.
    void updateProgress(double, int32) override {}
    bool isCanceled() override { return owner->isCanceled(); }
    void beginProgress() override {}
    void endProgress() override {}
    // The new level refers to the window and not to this level, so levels of any depth write the
    // same detail line and none depends on its parent staying alive.
    IProgressNotify* createSubProgress() override { return new ProgressLevel(owner.get()); }

private:
    SharedPtr<ProgressWindow> owner;
};

} // namespace

ProgressWindow::ProgressWindow(ITheme* newTheme) : theme(newTheme)
{
    IParamObserver* self = this;
    // The order matters: each tag is also used as an index, in params[kTitle] and in
    // getParameterByTag, so every parameter must stand at the position its tag names.
    params.push_back(makeShared<ProgressParam>("title", IParameter::kString, kTitle, self));
    params.push_back(makeShared<ProgressParam>("text", IParameter::kString, kText, self));
    params.push_back(makeShared<ProgressParam>("progress", IParameter::kFloat, kProgress, self));
    params.push_back(makeShared<ProgressParam>("detailText", IParameter::kString, kDetailText, self));
    params.push_back(makeShared<ProgressParam>("cancel", IParameter::kToggle, kCancel, self));
}

ProgressWindow::~ProgressWindow()
{
    closeWindow();
    // Parameters are counted by reference and may outlive the window. Clearing the controller
    // keeps a late performUpdate from calling into a destroyed object; the tag is passed back
    // unchanged.
    for (auto& param : params)
        param->connect(nullptr, param->getTag());
}

void ProgressWindow::setTitle(const String& title)
{
    // Stored whether or not a window is open, since openWindow reads the title from the parameter.
    // Passing false for update keeps the window from being told of its own change.
    params[kTitle]->setValue(Variant(title), false);
    if (window)
        window->setTitle(toUtf8(title));
}

void ProgressWindow::setProgressText(const String& text)
{
    params[kText]->setValue(Variant(text), false);
}

void ProgressWindow::setDetailText(const String& text)
{
    params[kDetailText]->setValue(Variant(text), false);
}

void ProgressWindow::updateProgress(double value, int32 flags)
{
    // An unknown amount shows an empty bar; the texts say that work goes on.
    params[kProgress]->setValue(Variant((flags & kIndeterminate) ? 0. : value), false);
}

void ProgressWindow::beginProgress()
{
    apply(nesting.begin());
}

void ProgressWindow::endProgress()
{
    apply(nesting.end());
}

IProgressNotify* ProgressWindow::createSubProgress()
{
    return new ProgressLevel(this);
}

void ProgressWindow::showWindow(bool show)
{
    apply(nesting.show(show));
}

// Any other answer from the nesting state leaves the window as it is, so inner begin and end calls
// can pass without effect.
void ProgressWindow::apply(ProgressNesting::Change change)
{
    if (change == ProgressNesting::Change::kOpen)
        openWindow();
    else if (change == ProgressNesting::Change::kClose)
        closeWindow();
}

void ProgressWindow::openWindow()
{
    // A second open changes nothing. Without a theme no form can be made, yet the parameters go on
    // taking values.
    if (window || !theme)
        return;
    auto view = SharedPtr<IView>::adopt(theme->createView(kFormName, static_cast<IController*>(this)));
    // If the theme gives no usable view, the window stays null and the adopted view is released on
    // return.
    View* content = View::fromIView(view.get());
    if (!content)
        return;
    // The form's own size is used, raised to at least 1 by 1 for a form that is empty.
    window = SharedPtr<HeadlessWindow>::adopt(
        new HeadlessWindow(std::max(content->getWidth(), 1), std::max(content->getHeight(), 1)));
    // Takes up a title that was set before there was a window to show it.
    Variant title;
    params[kTitle]->getValue(title);
    window->setTitle(toUtf8(title.asString()));
    window->setContent(content);
    window->render();
}

void ProgressWindow::closeWindow()
{
    // Closing with nothing open is a no-op, which covers the destructor as well as an opening that
    // failed.
    if (!window)
        return;
    // The form holds this window as its controller: taking the form away breaks that cycle.
    window->setContent(nullptr);
    window = nullptr;
}

int32 ProgressWindow::countParameters()
{
    return int32(params.size());
}

IParameter* ProgressWindow::getParameterAt(int32 index)
{
    // The window keeps ownership of the parameter it returns; an index out of range, and so an
    // unknown tag, gives null.
    return index >= 0 && index < countParameters() ? params[size_t(index)].get() : nullptr;
}

IParameter* ProgressWindow::findParameter(const CString& name)
{
    for (auto& param : params)
        if (param->getName() == name)
            return param.get();
    return nullptr;
}

IParameter* ProgressWindow::getParameterByTag(int32 tag)
{
    return getParameterAt(tag);
}

bool ProgressWindow::paramChanged(IParameter* parameter)
{
    // The setters above pass false for update and so don't lead here; an update from the form
    // does. Since setValue drops equal values, a second write of 1 does not call cancel() again
    // unless the parameter went back to 0 in between.
    if (parameter == params[kCancel].get())
    {
        Variant value;
        parameter->getValue(value);
        if (value.asInt() != 0)
            cancel();
    }
    return true;
}

} // namespace Zyk
