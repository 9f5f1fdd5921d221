// Presets: objects that take the state of a target (store) and hand a state to a target
// (restore), reached through IPreset. Each preset carries meta information (an attribute list
// with "Class:", "Document:" and "Preset:" keys: which kind of target it belongs to, its title,
// where its data lives) and may be backed by a file.
//
// AbstractPreset answers every IPreset operation with its plain default (read-only, no meta
// information, no location, nothing stored or restored); Preset adds the flags, the name and
// an attached data object, and every kind of preset builds on it: the in-memory kinds
// (ObjectPreset, ObjectPresetCollection) and the file-backed ones (PresetFile, PresetCollection,
// SubPreset). Presets hold no lock: one thread at a time, the caller's.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

class Url;
struct IAttributes;
struct IStream;

// A record of the preset meta-information store as a preset sees it: a preset describes itself
// into the record's stream (storeAttributes) and reads that description back from it.
struct IPresetDataItem : IUnknown
{
    // The title the record carries.
    virtual const String& getTitle() = 0;
    // The record's data stream (not a new reference), or null.
    virtual IStream* getDataStream() = 0;

    // {8EF87E9E-80A4-4CB3-AABE-36319B0E23D4}
    ZYK_DECLARE_IID(0x8EF87E9E, 0x80A4, 0x4CB3, 0xAA, 0xBE, 0x36, 0x31, 0x9B, 0x0E, 0x23, 0xD4)
};

struct IPreset : IUnknown
{
    virtual bool isReadOnly() const = 0;
    virtual bool isModified() const = 0;
    // The name the preset shows; empty when it has none.
    virtual const String& getName() const = 0;
    // The meta-information list (the preset's own, not a new reference), or null.
    virtual IAttributes* getMetaInfo() = 0;
    // The file the preset is kept in; false (url unchanged) for a preset without one.
    virtual bool getUrl(Url& url) const = 0;
    // The attached data object (not a new reference), or null.
    virtual IUnknown* getData() const = 0;
    // The preset takes the target's state; false when it cannot (null target, unknown kind).
    virtual bool store(IUnknown* target) = 0;
    // The preset hands its state to the target.
    virtual bool restore(IUnknown* target) = 0;
    // Writes the preset's description into the item's data stream, or reads it back from it.
    virtual bool storeAttributes(IPresetDataItem& item) = 0;
    virtual bool restoreAttributes(IPresetDataItem& item) = 0;
    // Attaches a data object (a reference of its own; null allowed).
    virtual bool setData(IUnknown* data) = 0;

    // {340B7644-8EEE-4F23-B9D3-FEF08F20DADF}
    ZYK_DECLARE_IID(0x340B7644, 0x8EEE, 0x4F23, 0xB9, 0xD3, 0xFE, 0xF0, 0x8F, 0x20, 0xDA, 0xDF)
};

class AbstractPreset : public IPreset
{
public:
    bool isReadOnly() const override { return true; }
    bool isModified() const override { return false; }
    const String& getName() const override;
    IAttributes* getMetaInfo() override { return nullptr; }
    bool getUrl(Url&) const override { return false; }
    IUnknown* getData() const override { return nullptr; }
    bool store(IUnknown*) override { return false; }
    bool restore(IUnknown*) override { return false; }
    bool storeAttributes(IPresetDataItem&) override { return false; }
    bool restoreAttributes(IPresetDataItem&) override { return false; }
    bool setData(IUnknown*) override { return false; }

protected:
    ~AbstractPreset() = default;
};

class Preset : public Object, public AbstractPreset
{
    ZYK_DECLARE_CLASS(Preset, Object)

public:
    enum Flags : int32
    {
        kReadOnly = 1 << 0,
        kModified = 1 << 1,
    };

    Preset() = default;
    // data: one reference of its own (null allowed).
    Preset(const String& name, int32 flags, IUnknown* data = nullptr);
    // Name and flags copied; the copy holds its own reference to the same data object.
    Preset(const Preset& other) : Object(other), flags(other.flags), name(other.name), data(other.data) {}

    Object* clone() const override { return new Preset(*this); }
    // Answers IPreset, then Object's interfaces.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
    // Script: "presetName" reads the name.
    bool getProperty(Variant& value, const CString& propertyName) override;

    int32 getFlags() const { return flags; }
    void setFlags(int32 newFlags) { flags = newFlags; }
    void setName(const String& text) { name = text; }

    bool isReadOnly() const override { return (flags & kReadOnly) != 0; }
    bool isModified() const override { return (flags & kModified) != 0; }
    const String& getName() const override { return name; }
    IUnknown* getData() const override { return data.get(); }
    bool setData(IUnknown* object) override;

private:
    int32 flags = 0;
    String name;
    SharedPtr<IUnknown> data;
};

} // namespace Zyk
