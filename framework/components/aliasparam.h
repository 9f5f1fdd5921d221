// AliasParam: a parameter of one controller that stands for a parameter of another (its
// original). It has its own name, tag and controller; every value operation goes to the
// original, and whatever the original signals is passed on to the alias's observers. The
// original is not counted: the alias lets go of it when it signals "destroyed" and then
// signals "originalDestroyed" itself. Main thread only.
#pragma once

#include "platform/base/iparameter.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyktext/cstring.h"
#include "framework/core/objects/metaclass.h"

namespace Zyk
{

class AliasParam : public Object, public IParameter, public IAliasParam
{
    ZYK_DECLARE_CLASS(AliasParam, Object)

    explicit AliasParam(const CString& name = CString());
    // Keeps original, name, tag, own state and controller, and observes the original too.
    AliasParam(const AliasParam& other);
    ~AliasParam() override;

    // IParameter and IAliasParam are its own; anything else is asked of the original.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    Object* clone() const override { return new AliasParam(*this); }
    using Object::toString;
    // Passes on what the original signals.
    void notify(ISubject* subject, IMessage& message) override;
    bool invokeMethod(Variant& result, IMessage& call) override;

    // IAliasParam
    void setOriginal(IParameter* newOriginal) override;

    // IParameter
    int32 getType() const override;
    const CString& getName() const override { return name; }
    void setName(const CString& newName) override { name = MutableCString(newName.str()); }
    bool isEnabled() const override;
    void enable(bool state) override;
    // The bits kRemote and kNotifyController (as exact masks) are the alias's own.
    bool getState(uint32 mask) const override;
    void setState(uint32 mask, bool on) override;
    int32 getVisualState() const override;
    void setVisualState(int32 visualState) override;
    void connect(IParamObserver* newController, int32 newTag) override;
    int32 getTag() const override { return tag; }
    IParamObserver* getController() const override { return controller; }
    void performUpdate() override;
    void beginEdit() override;
    void endEdit() override;
    IParameter* getOriginal() override;
    IUnknown* resolve() override;
    void getValue(Variant& value) const override;
    void setValue(const Variant& value, bool update) override;
    void getMin(Variant& value) const override;
    void getMax(Variant& value) const override;
    void setMin(const Variant& value) override;
    void setMax(const Variant& value) override;
    void getDefault(Variant& value) const override;
    void setDefault(const Variant& value) override;
    void boundValue(Variant& result, const Variant& value) const override;
    bool canIncrement() const override;
    int32 getStepCount() const override;
    bool setStepCount(int32 count) override;
    void increment() override;
    void decrement() override;
    void takeValue(IParameter* other, bool update) override;
    float getNormalized() const override;
    void setNormalized(float normalized, bool update) override;
    float toNormalized(const Variant& value) const override;
    void fromNormalized(Variant& result, float normalized) const override;
    IParamCurve* getCurve() const override;
    void setCurve(IParamCurve* curve) override;
    IFormatter* getFormatter() const override;
    void setFormatter(IFormatter* formatter) override;
    void toString(String& text, const Variant& value) const override;
    void getString(String& text) const override;
    void fromString(const String& text, bool update) override;

private:
    static constexpr uint32 kOwnBits = kRemote | kNotifyController;

    int32 tag = -1;
    uint32 state = 0;
    MutableCString name;
    IParameter* original = nullptr;
    ISubject* originalSubject = nullptr;
    IParamObserver* controller = nullptr;

    void passOn(IMessage& message);
    void signalNow(const char* messageId);
};

} // namespace Zyk
