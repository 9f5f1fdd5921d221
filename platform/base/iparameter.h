// IParameter: a named, typed value that a controller owns and that views, scripts, the attribute
// store and the remote component tree read and change. Values travel as Variants; the normalized
// value (0..1, linear in the parameter's own range) is what travels to a device, its display
// position comes from the parameter's curve (IParamCurve).
//
// The GUI library binds its controls to parameters through this interface alone, so every
// module's parameters bind alike and the GUI carries no framework.
//
// Parameters are changed on the main thread. A value change tells the controller (paramChanged,
// only when the setter asked for an update) at once and signals "changed" to the observers
// deferred, through the main loop.
#pragma once

#include "platform/base/unknown.h"

namespace Zyk
{

class CString;
class String;
class Variant;
struct IFormatter;
struct IParamCurve;
struct IParamObserver;

struct IParameter : IUnknown
{
    // State flags: one word per parameter; getState(mask) is true when any bit of the mask is set.
    enum State : uint32
    {
        kNotifyBefore = 0x2,        // an update also tells the controller before the value is stored
        kSignalAlways = 0x4,        // setting an unchanged value still signals and updates
        kBipolar = 0x8,             // the display position is centred at 0.5
        kReverse = 0x10,            // the display position runs the other way
        kDisplayFlag = 0x20,        // a display flag of the views; its change is signalled
        kStorable = 0x40,           // saved and restored by the parameter container
        kModelFlag80 = 0x80,        // from the component model's flags; only stored
        kRemote = 0x100,            // mirrored to remote peers
        kModelFlag200 = 0x200,      // from the component model's flags; only stored
        kReadOnly = 0x400,          // editors and views do not set the value from user input
        kEditing = 0x800,           // a remote edit is in progress (kept by the parts that relay it)
        kNotifyController = 0x1000, // "changed" and "rangeChanged" also go to a controller that observes
        kBoolValue = 0x1000000,     // the plain parameter's value
        kBoolDefault = 0x2000000,   // the plain parameter's default
        kDisabled = 0x4000000,
    };

    // Codes of getType.
    enum Type : int32
    {
        kToggle = 0,  // plain on/off
        kInteger = 1, // IntParam, ScrollParam
        kFloat = 2,
        kString = 3,
        kList = 4, // ListParam, MenuParam, PaletteParam
        kCommand = 5,
        kColor = 6,
        kImage = 7,
    };

    virtual int32 getType() const = 0;
    virtual const CString& getName() const = 0;
    // Keeps a private copy; nothing is signalled.
    virtual void setName(const CString& name) = 0;
    virtual bool isEnabled() const = 0;
    virtual void enable(bool state) = 0;
    virtual bool getState(uint32 mask) const = 0;
    virtual void setState(uint32 mask, bool on) = 0;
    virtual int32 getVisualState() const = 0;
    virtual void setVisualState(int32 state) = 0;
    // The controller is not counted; nothing is signalled.
    virtual void connect(IParamObserver* controller, int32 tag) = 0;
    virtual int32 getTag() const = 0;
    virtual IParamObserver* getController() const = 0;
    // Tells the controller that the value changed (paramChanged).
    virtual void performUpdate() = 0;
    // Brackets an edit gesture: tells the controller (paramEdit) and signals "beginEdit" and
    // "endEdit" to the observers at once.
    virtual void beginEdit() = 0;
    virtual void endEdit() = 0;
    // The parameter that holds the value: itself, or an alias's innermost original.
    virtual IParameter* getOriginal() = 0;
    // What the controller's resolver makes of the parameter; not counted; null when none.
    virtual IUnknown* resolve() = 0;

    virtual void getValue(Variant& value) const = 0;
    // The value is bounded first; update asks to tell the controller. Code that mirrors a value
    // from elsewhere passes false, so that nothing echoes it.
    virtual void setValue(const Variant& value, bool update) = 0;
    virtual void getMin(Variant& value) const = 0;
    virtual void getMax(Variant& value) const = 0;
    virtual void setMin(const Variant& value) = 0;
    virtual void setMax(const Variant& value) = 0;
    virtual void getDefault(Variant& value) const = 0;
    virtual void setDefault(const Variant& value) = 0;
    virtual void boundValue(Variant& result, const Variant& value) const = 0;
    virtual bool canIncrement() const = 0;
    virtual int32 getStepCount() const = 0;
    // False when the class does not take the count (nothing is stored then).
    virtual bool setStepCount(int32 count) = 0;
    virtual void increment() = 0;
    virtual void decrement() = 0;
    // Takes the other's value, through the normalized value when the ranges differ.
    virtual void takeValue(IParameter* other, bool update) = 0;
    virtual float getNormalized() const = 0;
    virtual void setNormalized(float normalized, bool update) = 0;
    virtual float toNormalized(const Variant& value) const = 0;
    virtual void fromNormalized(Variant& result, float normalized) const = 0;
    // Not counted for the caller.
    virtual IParamCurve* getCurve() const = 0;
    // Counts the new curve and releases the old one.
    virtual void setCurve(IParamCurve* curve) = 0;
    virtual IFormatter* getFormatter() const = 0;
    virtual void setFormatter(IFormatter* formatter) = 0;
    virtual void toString(String& text, const Variant& value) const = 0;
    virtual void getString(String& text) const = 0;
    // Nothing changes when the text cannot be read.
    virtual void fromString(const String& text, bool update) = 0;

    // {0A9A3DD8-1262-4152-BEFA-CDCB8D1A1EF6}
    ZYK_DECLARE_IID(0x0A9A3DD8, 0x1262, 0x4152, 0xBE, 0xFA, 0xCD, 0xCB, 0x8D, 0x1A, 0x1E, 0xF6)
};

// Maps between a parameter's normalized value and the position of its control (0..1 along a
// fader or around a knob). Counted; a parameter holds one reference.
struct IParamCurve : IUnknown
{
    virtual double positionToNormalized(double position) = 0;
    virtual double normalizedToPosition(double normalized) = 0;
    // Moves position by the change from position from to position to, measured in the curve's
    // value scale (a group of faders moves by the same number of decibels).
    virtual double applyOffset(double from, double to, double position) = 0;
    // The registered name of the value curve behind it; null for the shape curves.
    virtual const char* getName() = 0;

    // {FCD72F78-6AA7-402F-9545-0FAD3004D92C}
    ZYK_DECLARE_IID(0xFCD72F78, 0x6AA7, 0x402F, 0x95, 0x45, 0x0F, 0xAD, 0x30, 0x04, 0xD9, 0x2C)
};

} // namespace Zyk
