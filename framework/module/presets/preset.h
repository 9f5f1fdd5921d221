// Presets: objects that take the state of a target (store) and hand a state to a target
// (restore), reached through IPreset. Preset is the base that answers false to both; the
// in-memory kinds (ObjectPreset, ObjectPresetCollection) replace what they offer. The preset
// system's file-backed kinds build on the same base. Main thread only.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class Url;

struct IPreset : IUnknown
{
    // The name the preset shows; empty when it has none.
    virtual const String& getName() const = 0;
    // The file the preset is kept in; false (url unchanged) for a preset without one.
    virtual bool getUrl(Url& url) const = 0;
    // The preset takes the target's state; false when it cannot (null target, unknown kind).
    virtual bool store(IUnknown* target) = 0;
    // The preset hands its state to the target.
    virtual bool restore(IUnknown* target) = 0;

    // {340B7644-8EEE-4F23-B9D3-FEF08F20DADF}
    ZYK_DECLARE_IID(0x340B7644, 0x8EEE, 0x4F23, 0xB9, 0xD3, 0xFE, 0xF0, 0x8F, 0x20, 0xDA, 0xDF)
};

class Preset : public Object, public IPreset
{
    ZYK_DECLARE_CLASS(Preset, Object)

public:
    Preset() = default;
    Preset(const Preset& other) : Object(other), name(other.name) {}

    // Answers IPreset, then Object's interfaces.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    const String& getName() const override { return name; }
    void setName(const String& text) { name = text; }
    bool getUrl(Url&) const override { return false; }
    bool store(IUnknown*) override { return false; }
    bool restore(IUnknown*) override { return false; }

private:
    String name;
};

} // namespace Zyk
