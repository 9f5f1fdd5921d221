/*
 * Shows running work in a themed form by way of five parameters. Progress calls store values in
 * the parameters, which signal the change to the form's views. Begin, end and show calls go
 * through the nesting counter, whose answer opens or closes the window. The cancel button takes
 * the opposite way: its parameter reports to paramChanged, which sets the flag the work reads
 * through isCanceled. Values are kept while no window is open, so a form opened later starts with
 * the current ones.
 */
#include "platform/zykgui/dialogs/progresswindow.h"

#include "platform/base/iparameter.h"
#include "platform/base/observer.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/views/changedmessage.h"
#include "platform/zykgui/views/parameterbase.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

namespace Zyk
{

// One value the form shows: a text, the progress from 0 to 1, or the cancel button (0 or 1).
// Tells the window of updates and its views of changes, as parameters do.
class ProgressParam final : public ParameterBase
{
public:
    // Text parameters start with an empty text, the others with 0.
    ProgressParam(const char* name, int32 type, int32 tag, IParamObserver* window)
        : ParameterBase(name, tag, window), type(type),
          value(type == kString ? Variant::held(String()) : Variant(0))
    {
    }

    int32 getType() const override { return type; }
    void getValue(Variant& result) const override { result = value; }
    void setValue(const Variant& newValue, bool update) override
    {
        // The value is bounded before it is compared, so equal results stay silent: with progress
        // at 1, a new 1.7 is clamped to 1 and nothing is signalled.
        Variant bounded;
        boundValue(bounded, newValue);
        if (bounded == value)
            return;
        value = bounded;
        // The window passes false for its own changes, so it isn't called back for values it has
        // just set itself.
        if (update)
            performUpdate();
        GetSignalHandler().signalChange(this, new ChangedMessage);
    }
    void getDefault(Variant& result) const override
    {
        result = type == kString ? Variant::held(String()) : Variant(0);
    }
    void boundValue(Variant& result, const Variant& in) const override
    {
        // Each type has its own rule: texts are copied, progress is clamped to 0..1, and for the
        // button any nonzero number, such as 5, becomes 1.
        if (type == kString)
            result = Variant::held(in.asString()); // the text outlives whoever gave it
        else if (type == kFloat)
            result = Variant(std::clamp(in.asDouble(), 0., 1.));
        else
            result = Variant(in.asInt() != 0 ? 1 : 0);
    }
    bool canIncrement() const override { return type == kToggle; }
    int32 getStepCount() const override { return type == kToggle ? 1 : 0; }
    float toNormalized(const Variant& in) const override
    {
        // A text has no place on a numeric scale, so it reads as 0.
        return type == kString ? 0.f : ParameterBase::toNormalized(in);
    }
    void fromString(const String& text, bool update) override
    {
        // Only text parameters accept text; for the progress and the button the call has no
        // effect.
        if (type == kString)
            setValue(Variant(text), update);
    }

private:
    int32 type;
    Variant value;
};

namespace
{

// A part of the work, one level down: its text is the window's detail line; the cancel
// answer is the window's.
class ProgressLevel final : public RefCounted<IProgressNotify>
{
public:
    // Each level holds a reference to the window, so a level kept by a task keeps the window
    // object alive. The window doesn't hold its levels, so no cycle arises.
    explicit ProgressLevel(ProgressWindow* owner) : owner(owner) {}

    void setTitle(const String&) override {}
    // Levels of any depth write to the same detail line, and the latest text replaces the one
    // before.
    void setProgressText(const String& text) override { owner->setDetailText(text); }
    void updateProgress(double, int32) override {}
    bool isCanceled() override { return owner->isCanceled(); }
    void beginProgress() override {}
    void endProgress() override {}
    // A deeper level is attached straight to the window, not to this level.
    IProgressNotify* createSubProgress() override { return new ProgressLevel(owner.get()); }

private:
    SharedPtr<ProgressWindow> owner;
};

} // namespace

ProgressWindow::ProgressWindow(ITheme* newTheme) : theme(newTheme)
{
    IParamObserver* self = this;
    // The order must match the Tag enum: the tags serve as indexes into params here and in
    // getParameterByTag.
    params.push_back(makeShared<ProgressParam>("title", IParameter::kString, kTitle, self));
    params.push_back(makeShared<ProgressParam>("text", IParameter::kString, kText, self));
    params.push_back(makeShared<ProgressParam>("progress", IParameter::kFloat, kProgress, self));
    params.push_back(makeShared<ProgressParam>("detailText", IParameter::kString, kDetailText, self));
    params.push_back(makeShared<ProgressParam>("cancel", IParameter::kToggle, kCancel, self));
}

ProgressWindow::~ProgressWindow()
{
    // The form goes first, then the parameters lose their observer, since one still referenced
    // elsewhere could otherwise call a destroyed window.
    closeWindow();
    for (auto& param : params)
        param->connect(nullptr, param->getTag());
}

void ProgressWindow::setTitle(const String& title)
{
    // The window's own caption is separate from the parameter and is set only while a window is
    // open. A title given earlier waits in the parameter until openWindow reads it.
    params[kTitle]->setValue(Variant(title), false);
    if (window)
        window->setTitle(title.toUtf8());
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
    // Only the outermost pair acts: begin, begin, end, end answers open, none, none, close.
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
    // Hiding leaves the nesting depth as it is, so showing again during the work opens a new
    // window with the current values.
    apply(nesting.show(show));
}

void ProgressWindow::apply(ProgressNesting::Change change)
{
    if (change == ProgressNesting::Change::kOpen)
        openWindow();
    else if (change == ProgressNesting::Change::kClose)
        closeWindow();
}

void ProgressWindow::openWindow()
{
    // The nesting answers kOpen for each showWindow(true) while work runs, so an open window has
    // to be kept here.
    if (window || !theme)
        return;
    auto view = SharedPtr<IView>::adopt(theme->createView(kFormName, static_cast<IController*>(this)));
    View* content = View::fromIView(view.get());
    if (!content)
        return;
    window = SharedPtr<HeadlessWindow>::adopt(
        new HeadlessWindow(std::max(content->getWidth(), 1), std::max(content->getHeight(), 1)));
    Variant title;
    params[kTitle]->getValue(title);
    window->setTitle(title.asString().toUtf8());
    window->setContent(content);
    window->render();
}

void ProgressWindow::closeWindow()
{
    // kClose can arrive with nothing open, for example when the window is hidden before any work
    // has begun.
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
    // The pointer comes without an added reference; an index out of range gives null.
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
    // Only the cancel button has an effect. Setting it back to 0 doesn't withdraw a request,
    // because canceled is never cleared.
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
