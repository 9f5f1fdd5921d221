// Parameter: the base of the parameter family and itself the plain on/off parameter (type 0).
// It keeps the contract of IParameter for every class: the order of bounding, storing,
// signalling and telling the controller, the state flags, the text rules and the script surface.
// Subclasses change how the value is stored, bounded, stepped and turned into text.
//
// Owned by whoever counts it, as a rule its ParamList; the controller is not counted. Values are
// changed on the main thread: a setter called on another thread hands the change to the main
// loop, which applies it in its next pump. "changed" reaches the observers deferred, through the
// main loop, coalesced per parameter; "beginEdit", "endEdit", "rangeChanged" and "destroyed" go
// out at once.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/base/iparameter.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{

class Parameter : public Object, public IParameter
{
    ZYK_DECLARE_CLASS(Parameter, Object)

    explicit Parameter(const CString& name = CString());
    // Copies tag, state, visual state and name and shares curve and formatter; no controller.
    Parameter(const Parameter& other);
    ~Parameter() override;

    // A new parameter of the named class (one reference for the caller); null unless the class
    // is Parameter or derives from it.
    static Parameter* createByClassName(const CString& className);
    // A value from outside (scripts, stored attributes), converted by the parameter's type.
    static void assignValue(IParameter& parameter, const Variant& value, bool update);
    // A kInt that is not 0 or a kFloat that is not 0 after truncation; nothing else.
    static bool isTruthy(const Variant& value);
    // A kFloat that is not a number. Setters refuse it and keep what they had: no bounding can
    // place it in a range, and a stored NaN would spread to every reader.
    static bool isNotANumber(const Variant& value);

    // Tells an observing controller, then signals "rangeChanged" at once; owners call it after
    // they changed min or max.
    void signalRangeChanged();

    // Object
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new Parameter(*this); }
    void signalChanged() override;
    using Object::toString;
    // A message others signal on a parameter is copied (holding its texts and objects) and
    // delivered later.
    void signal(IMessage& message) override;
    // Applies the value changes handed over from other threads.
    void notify(ISubject* subject, IMessage& message) override;
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, IMessage& call) override;

    // IParameter
    int32 getType() const override { return kToggle; }
    const CString& getName() const override { return name; }
    // Shares the name's buffer when it has one (a model's names are shared by every copy of a
    // template), else copies the text.
    void setName(const CString& newName) override { name = newName; }
    bool isEnabled() const override { return (state & kDisabled) == 0; }
    void enable(bool enabled) override;
    bool getState(uint32 mask) const override { return (state & mask) != 0; }
    void setState(uint32 mask, bool on) override;
    int32 getVisualState() const override { return visualState; }
    void setVisualState(int32 newState) override;
    void connect(IParamObserver* newController, int32 newTag) override;
    int32 getTag() const override { return tag; }
    IParamObserver* getController() const override { return controller; }
    void performUpdate() override;
    void beginEdit() override;
    void endEdit() override;
    IParameter* getOriginal() override { return this; }
    IUnknown* resolve() override;
    void getValue(Variant& value) const override;
    // A NaN is refused (isNotANumber): nothing changes, nothing is signalled.
    void setValue(const Variant& value, bool update) override;
    void getMin(Variant& value) const override;
    void getMax(Variant& value) const override;
    void setMin(const Variant&) override {}
    void setMax(const Variant&) override {}
    void getDefault(Variant& value) const override;
    void setDefault(const Variant& value) override;
    void boundValue(Variant& result, const Variant& value) const override;
    bool canIncrement() const override { return getType() != kString; }
    int32 getStepCount() const override { return 1; }
    bool setStepCount(int32 count) override { return count == 1; }
    void increment() override;
    void decrement() override;
    void takeValue(IParameter* other, bool update) override;
    float getNormalized() const override;
    // A NaN is refused, as by setValue.
    void setNormalized(float normalized, bool update) override;
    float toNormalized(const Variant& value) const override;
    void fromNormalized(Variant& result, float normalized) const override;
    IParamCurve* getCurve() const override { return curve.get(); }
    void setCurve(IParamCurve* newCurve) override;
    IFormatter* getFormatter() const override { return formatter.get(); }
    void setFormatter(IFormatter* newFormatter) override;
    void toString(String& text, const Variant& value) const override;
    void getString(String& text) const override;
    void fromString(const String& text, bool update) override;

    // The position of a control for a normalized value under the curve and the kBipolar and
    // kReverse flags, and back.
    static double toPosition(const IParameter& parameter, double normalized);
    static double fromPosition(const IParameter& parameter, double position);

protected:
    // The value setter's pattern once on the main thread: bound, compare, store, signal, update.
    virtual void applyValue(const Variant& value, bool update);
    // Whether the bounded value equals the stored one, and storing it.
    virtual bool isStoredValue(const Variant& bounded) const;
    virtual void storeValue(const Variant& bounded);
    // On a thread other than the main thread: hands the call (method "setValue",
    // "setNormalized" or "fromString") to the main loop and returns true.
    bool postToMainThread(const char* method, const Variant& argument, bool update);
    // The controller's IObserver part when kNotifyController is set; empty otherwise.
    void notifyController(const char* messageId);
    // Signals a message of the parameter's own to its observers at once.
    void signalNow(const char* messageId);
    void stepBy(int32 delta);
    // Formatter-based text: true when a formatter printed or scanned the text.
    bool formatValue(String& text, const Variant& value) const;
    bool scanWithFormatter(const String& text, bool update);

    int32 tag = -1;
    uint32 state = 0;
    int32 visualState = 0;
    MutableCString name;
    IParamObserver* controller = nullptr;
    SharedPtr<IParamCurve> curve;
    SharedPtr<IFormatter> formatter;
};

} // namespace Zyk
