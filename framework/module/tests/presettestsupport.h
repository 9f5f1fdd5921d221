// What the preset package tests share: a test component with parameters that saves their
// values as its data member, a target of several such components stored as parts, and a
// mediator that describes the component for a preset's meta information.
#pragma once

#include "framework/components/component.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/storableobject.h"
#include "framework/core/files/filetype.h"
#include "framework/module/presets/objectpresetcollection.h"
#include "framework/module/presets/presetmediator.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/base/iparameter.h"
#include "platform/base/istream.h"
#include "platform/base/refcounted.h"
#include "platform/zyktext/variant.h"

#include <string>
#include <vector>

namespace PresetTest
{

using namespace Zyk;

// A synthesizer component whose parameters are its state. Its data member holds the count and
// the values as doubles in tag order; withFormat false makes it name no storage format.
class TestSynth : public Component, public IStorable
{
public:
    ZYK_BEGIN_GCC12_STRING_BUILDING
    explicit TestSynth(int32 parameterCount = 3, bool withFormat = true)
        : Component(String("synth")), withFormat(withFormat)
    {
        for (int32 tag = 0; tag < parameterCount; ++tag)
        {
            std::string name = "p" + std::to_string(tag);
            getParams().addFloat(0., 1000., name.c_str(), tag);
        }
    }
    ZYK_END_GCC12_STRING_BUILDING

    tresult queryInterface(const UIDBytes& iid, void** object) override
    {
        ZYK_QUERY_INTERFACE(IStorable, iid, object)
        return Component::queryInterface(iid, object);
    }
    ZYK_FORWARD_RETAIN_RELEASE(Component)

    IUnknown* unknown() { return static_cast<IStorable*>(this); }

    void setValues(double start)
    {
        for (int32 i = 0; i < getParams().count(); ++i)
            getParams().at(i)->setValue(Variant(start + i), false);
    }
    std::vector<double> values() const
    {
        std::vector<double> result;
        for (int32 i = 0; i < getParams().count(); ++i)
        {
            Variant value;
            getParams().at(i)->getValue(value);
            result.push_back(value.asDouble());
        }
        return result;
    }

    bool getFormat(FileType& format) const override
    {
        if (withFormat)
            format = FileType(String("Test Synth"), String("synth"), String("application/x-test-synth"));
        return withFormat;
    }
    bool saveToStream(IStream& stream) const override
    {
        std::vector<double> state = values();
        const int32 count = int32(state.size());
        const int32 bytes = count * int32(sizeof(double));
        return stream.write(&count, sizeof(count)) == sizeof(count) &&
               stream.write(state.data(), bytes) == bytes;
    }
    bool loadFromStream(IStream& stream) override
    {
        int32 count = 0;
        if (stream.read(&count, sizeof(count)) != sizeof(count) || count != getParams().count())
            return false;
        std::vector<double> state(static_cast<std::size_t>(count));
        const int32 bytes = count * int32(sizeof(double));
        if (stream.read(state.data(), bytes) != bytes)
            return false;
        for (int32 i = 0; i < count; ++i)
            getParams().at(i)->setValue(Variant(state[std::size_t(i)]), false);
        loads++;
        return true;
    }

    int32 loads = 0;

private:
    bool withFormat;
};

// Describes the synth as its class and is the synth's way into presets.
class SynthMediator : public AbstractPresetMediator
{
public:
    explicit SynthMediator(TestSynth& synth) : synth(synth) {}

    bool getPresetMetaInfo(IAttributes& metaInfo) override
    {
        PresetMetaAttributes meta(metaInfo);
        meta.setText(PresetMetaAttributes::kClassNameKey, String("TestSynth"));
        meta.setText(PresetMetaAttributes::kClassCategoryKey, String("Instrument"));
        meta.setText(PresetMetaAttributes::kClassVendorKey, String("Vantorin Test"));
        return true;
    }
    IUnknown* getPresetTarget() override { return synth.unknown(); }

private:
    TestSynth& synth;
};

// A rack of synths that stores each synth as one part titled after its position.
class SynthRack : public RefCounted<IMultiPresetTarget>
{
public:
    std::vector<SharedPtr<TestSynth>> synths;

    explicit SynthRack(int32 count)
    {
        for (int32 i = 0; i < count; ++i)
            synths.push_back(makeShared<TestSynth>());
    }

    bool storeParts(IMultiPreset& parts) override
    {
        for (std::size_t i = 0; i < synths.size(); ++i)
        {
            Attributes meta;
            PresetMetaAttributes(meta).setTitle(String::fromUTF8(("Synth " + std::to_string(i + 1)).c_str()));
            auto part = SharedPtr<IPreset>::adopt(parts.addPart(meta));
            if (!part || !part->store(synths[i]->unknown()))
                return false;
        }
        return true;
    }
    bool restoreParts(IMultiPreset& parts) override
    {
        if (parts.countParts() != int32(synths.size()))
            return false;
        for (int32 i = 0; i < parts.countParts(); ++i)
        {
            auto part = SharedPtr<IPreset>::adopt(parts.getPart(i));
            if (!part || !part->restore(synths[std::size_t(i)]->unknown()))
                return false;
        }
        return true;
    }
};

} // namespace PresetTest
