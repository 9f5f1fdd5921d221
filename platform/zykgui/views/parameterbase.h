// ParameterBase: the defaults of IParameter for a parameter outside the framework (the
// progress window's values, a test's fake), so that such a class states only its type and how
// it holds and bounds its value, and overrides what it does differently.
//
// The defaults follow the interface's contract: the name, tag and controller are kept; updates
// and edit brackets tell the controller, and the brackets signal "beginEdit" and "endEdit" at
// once; the normalized value runs linearly between getMin and getMax (0 and 1 unless
// overridden); the text is the value's own. It is always enabled, has no state flags, curve
// or formatter, and takes no range, default or step count.
//
// Counted like every layer object; the controller is not counted. Observers are kept by the
// signal handler, and "changed" goes out deferred through it. Main thread only.
#pragma once

#include "platform/base/icontroller.h"
#include "platform/base/iparameter.h"
#include "platform/base/observer.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <algorithm>

namespace Zyk
{

class ParameterBase : public RefCounted<IParameter, ISubject>
{
public:
    explicit ParameterBase(const char* name, int32 tag = 0, IParamObserver* controller = nullptr)
        : name(name), tag(tag), controller(controller)
    {
    }
    ~ParameterBase() override { GetSignalHandler().cancelSignals(this); }

    // ISubject
    void addObserver(IObserver* observer) override { GetSignalHandler().addObserver(this, observer); }
    void removeObserver(IObserver* observer) override { GetSignalHandler().removeObserver(this, observer); }
    void signal(IMessage& message) override { GetSignalHandler().performSignal(this, message); }
    void deferSignal(IMessage* message) override { GetSignalHandler().queueSignal(this, message); }

    // IParameter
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
    void beginEdit() override { bracketEdit("beginEdit", true); }
    void endEdit() override { bracketEdit("endEdit", false); }
    IParameter* getOriginal() override { return this; }
    IUnknown* resolve() override { return nullptr; }

    void getMin(Variant& result) const override { result = Variant(0); }
    void getMax(Variant& result) const override { result = Variant(1); }
    void setMin(const Variant&) override {}
    void setMax(const Variant&) override {}
    void getDefault(Variant& result) const override { getMin(result); }
    void setDefault(const Variant&) override {}
    bool canIncrement() const override { return false; }
    int32 getStepCount() const override { return 0; }
    bool setStepCount(int32) override { return false; }
    void increment() override {}
    void decrement() override {}
    void takeValue(IParameter* other, bool update) override
    {
        if (other && other != this)
            setNormalized(other->getNormalized(), update);
    }
    float getNormalized() const override
    {
        Variant value;
        getValue(value);
        return toNormalized(value);
    }
    void setNormalized(float normalized, bool update) override
    {
        Variant value;
        fromNormalized(value, normalized);
        setValue(value, update);
    }
    float toNormalized(const Variant& value) const override
    {
        Variant min, max;
        getMin(min);
        getMax(max);
        const double span = max.asDouble() - min.asDouble();
        return span > 0 ? float(std::clamp((value.asDouble() - min.asDouble()) / span, 0., 1.)) : 0.f;
    }
    void fromNormalized(Variant& result, float normalized) const override
    {
        Variant min, max;
        getMin(min);
        getMax(max);
        boundValue(result, Variant(min.asDouble() + double(normalized) * (max.asDouble() - min.asDouble())));
    }
    IParamCurve* getCurve() const override { return nullptr; }
    void setCurve(IParamCurve*) override {}
    IFormatter* getFormatter() const override { return nullptr; }
    void setFormatter(IFormatter*) override {}
    void toString(String& text, const Variant& value) const override { value.toString(text); }
    void getString(String& text) const override
    {
        Variant value;
        getValue(value);
        toString(text, value);
    }
    void fromString(const String&, bool) override {}

protected:
    MutableCString name;
    int32 tag;
    IParamObserver* controller; // not counted

private:
    // A message of the edit brackets, delivered at once from the stack.
    struct EditMessage final : Uncounted<IMessage>
    {
        CString id;
        explicit EditMessage(const char* id) : id(id) {}
        const CString& getID() const override { return id; }
        int32 getArgCount() const override { return 0; }
        const Variant& getArg(int32) const override
        {
            static const Variant none{};
            return none;
        }
    };

    void bracketEdit(const char* id, bool begin)
    {
        if (controller)
            controller->paramEdit(this, begin);
        EditMessage message(id);
        signal(message);
    }
};

} // namespace Zyk
