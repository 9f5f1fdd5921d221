/*
 * Checks how an equaliser component builds its bands from class data and works on them through
 * named parameters. Each band's roles name its parameters, and a list of filter names turns the
 * type parameter's value into a filter type; what cannot be found reads as a default. Editing a
 * parameter makes its band the current one and points the shared "selected" aliases at it. Changes
 * travel through the main loop and are signalled to observers only while a display is attached, so
 * those tests initialize the component and pump the loop before they compare.
 */
#include "dspkit/eqcomponent.h"

#include "framework/components/aliasparam.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/containers/memorystream.h"
#include "platform/base/gccstringwarnings.h"
#include "platform/base/observer.h"
#include "platform/base/refcounted.h"
#include "platform/zyksystem/imainloop.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace DSPKit;
using namespace Zyk;

namespace
{

// Writes the first argument, if there is one, in brackets after the id, so "eqBandChanged(1);"
// also tells which band was meant. It lives on the stack and is removed from the component before
// the test ends.
struct Recorder final : Uncounted<IObserver>
{
    std::string messages;
    ZYK_BEGIN_GCC12_STRING_BUILDING
    void notify(ISubject*, IMessage& message) override
    {
        messages += message.getID().str();
        if (message.getArgCount() > 0)
            messages += "(" + std::to_string(message.getArg(0).asInt()) + ")";
        messages += ";";
    }
    ZYK_END_GCC12_STRING_BUILDING
};

SharedPtr<Attributes> json(const char* text)
{
    auto stream = makeShared<MemoryStream>();
    stream->write(text, int32(std::strlen(text)));
    // Writing leaves the stream at its end; without the rewind the archive would have nothing to
    // read.
    stream->seek(0, IStream::kSeekSet);
    auto data = makeShared<Attributes>();
    JsonArchive archive(*stream, nullptr, CString());
    // gtest's ASSERT macros need a void function, so a parse failure is only recorded here and the
    // attributes are returned as they are.
    EXPECT_TRUE(archive.loadAttributes(CString(), *data));
    return data;
}

// The band count is 4, but the array holds three objects and a stray number, so one band gets no
// names at all. The position in "biquads" is what a type parameter stores: 0 is LowCut, 3 is
// Peaking.
constexpr const char* kFourBands = R"({
  "numBands": 4,
  "displayRange": {"minFreq": 20, "maxFreq": 20000, "minLevel": -15, "maxLevel": 15},
  "bands": [
    {"type": "eqtype1", "gain": "eqgain1", "q": "eqq1", "freq": "eqfreq1", "active": "eqbandon1"},
    7,
    {"type": "eqtype2", "gain": "eqgain2", "q": "eqq2", "freq": "eqfreq2", "active": "eqbandon2"},
    {"type": "", "gain": "", "q": "", "freq": "nothing", "active": ""}
  ],
  "biquads": ["LowCut", "lowshelf", "HighShelf", "Peaking"],
  "active": "eqallon"
})";

// The panel's four-band EQ parameters for two bands, and the on/off switch.
SharedPtr<EQComponent> fourBandEq()
{
    auto eq = SharedPtr<EQComponent>::adopt(new EQComponent(String("eq")));
    ParamContainer& params = eq->getParams();
    for (int band = 1; band <= 2; ++band)
    {
        const std::string n = std::to_string(band);
        // Value 3 picks Peaking from the list. Ids run in tens per band, 10 to 14 and 20 to 24,
        // which keeps them unique.
        params.addInteger(0, 3, MutableCString(("eqtype" + n).c_str()), 10 * band)
            ->setValue(Variant(3), false);
        params.addFloat(-15, 15, MutableCString(("eqgain" + n).c_str()), 10 * band + 1)
            ->setValue(Variant(6.0), false);
        params.addFloat(0.1, 10, MutableCString(("eqq" + n).c_str()), 10 * band + 2)
            ->setValue(Variant(0.7), false);
        params.addFloat(20, 20000, MutableCString(("eqfreq" + n).c_str()), 10 * band + 3)
            ->setValue(Variant(1000.0), false);
        params.addInteger(0, 1, MutableCString(("eqbandon" + n).c_str()), 10 * band + 4)
            ->setValue(Variant(1), false);
    }
    params.addInteger(0, 1, "eqallon", 99)->setValue(Variant(1), false);
    eq->setClassData(*json(kFourBands));
    return eq;
}

} // namespace

TEST(EQComponent, TypeNamesCompareWithoutRegardToCase)
{
    // The empty string and an unknown name both give 8, the low shelf, so a type name is never
    // rejected.
    const std::pair<const char*, int32> rows[] = {{"LowCut", 3},    {"lowcut", 3},  {"LOWSHELF", 8},
                                                  {"HighShelf", 9}, {"peaking", 6}, {"", 8},
                                                  {"Notch", 8}};
    for (auto [name, type] : rows)
        EXPECT_EQ(EQComponent::typeFromName(String(name)), type) << name;
}

TEST(EQComponent, ClassDataGivesBandsRolesBiquadsAndRange)
{
    auto eq = fourBandEq();
    EXPECT_EQ(eq->countBands(), 4);
    EXPECT_EQ(eq->getDisplayRange().minFreq, 20.0f);
    EXPECT_EQ(eq->getDisplayRange().maxLevel, 15.0f);
    // The non-object element uses up no band: the second object fills band 1.
    EXPECT_EQ(eq->getBandType(0), 6); // index 3 of the list: Peaking
    EXPECT_EQ(eq->getBandGain(1), 6.0f);
    EXPECT_TRUE(eq->isBandActive(1));
    // Band 2 has only empty names or unknown ones, band 3 none at all: the defaults.
    EXPECT_EQ(eq->getBandType(2), 8);
    // The name "nothing" matches no parameter, so the default of 20 Hz is read.
    EXPECT_EQ(eq->getBandFreq(2), 20.0f);
    EXPECT_EQ(eq->getBandQ(3), 0.7f);
    EXPECT_FALSE(eq->isBandActive(3));
    // An index below the bands reads defaults just like a band without names.
    EXPECT_EQ(eq->getBandFreq(-1), 20.0f);
    EXPECT_FALSE(eq->isBypassed());
    // Bypass is the inverse of the "active" role: switched off means bypassed.
    eq->findParameter("eqallon")->setValue(Variant(0), false);
    EXPECT_TRUE(eq->isBypassed());

    // A type value outside the list reads as type 0; setting a type the list lacks writes 0.
    eq->findParameter("eqtype1")->setMax(Variant(9));
    eq->findParameter("eqtype1")->setValue(Variant(7), false);
    EXPECT_EQ(eq->getBandType(0), 0);
    // Getter and setter speak in filter types while the parameter stores the list position: 9 is
    // HighShelf, stored as 2. Type 23 is not listed, so 0 is stored, and that reads back as
    // LowCut, type 3.
    eq->setBandType(0, 9);
    EXPECT_EQ(eq->getBandType(0), 9);
    eq->setBandType(0, 23);
    EXPECT_EQ(eq->getBandType(0), 3);
}

TEST(EQComponent, BandCurveIsTheBiquadOverTheDisplayRange)
{
    auto eq = fourBandEq();
    std::vector<float> curve(512);
    ASSERT_TRUE(eq->calcBandCurve(curve.data(), 0, 512));
    // Peaking +6 dB at 1000 Hz: the largest value is its gain.
    EXPECT_NEAR(*std::max_element(curve.begin(), curve.end()), 6.0f, 0.05f);
    // Four bands make 3 the last valid index; 4 and -1 are refused with false.
    EXPECT_FALSE(eq->calcBandCurve(curve.data(), 4, 512));
    EXPECT_FALSE(eq->calcBandCurve(curve.data(), -1, 512));

    auto empty = SharedPtr<EQComponent>::adopt(new EQComponent);
    // Without a band count there are no bands, so even index 0 has no curve.
    empty->setClassData(*json("{}"));
    EXPECT_EQ(empty->countBands(), 0);
    EXPECT_FALSE(empty->calcBandCurve(curve.data(), 0, 512));
}

TEST(EQComponent, AnEditMakesItsBandCurrentAndPointsTheAliases)
{
    auto eq = fourBandEq();
    ASSERT_EQ(eq->initialize(nullptr), kResultOk);
    EXPECT_EQ(eq->getCurrentBand(), -1);
    IParameter* gain2 = eq->findParameter("eqgain2");
    // The true opens an edit, as when a control is grabbed. The component finds the band from the
    // parameter: eqgain2 belongs to the second band, index 1.
    eq->paramEdit(gain2, true);
    EXPECT_EQ(eq->getCurrentBand(), 1);
    EXPECT_EQ(eq->getSelectedBand(), 1);
    Variant selected;
    // The alias shows the value of the selected band's gain, the 6 dB set in fourBandEq().
    eq->findParameter("selectedGain")->getValue(selected);
    EXPECT_EQ(selected.asFloat(), 6.0f);
    // Ending the edit clears the current band but not the selected one, so the two must not be
    // taken for the same state.
    eq->paramEdit(gain2, false);
    EXPECT_EQ(eq->getCurrentBand(), -1);
    EXPECT_EQ(eq->getSelectedBand(), 1); // the parameter and the aliases stay
    eq->terminate();
}

TEST(EQComponent, ChangesSignalTheirBandOnlyWhileAViewIsAttached)
{
    auto eq = fourBandEq();
    ASSERT_EQ(eq->initialize(nullptr), kResultOk);
    Recorder recorder;
    eq->addObserver(&recorder);
    // Runs the main loop until it has nothing left, so that a missing message means none was sent
    // and not that it is still waiting.
    auto settle = []
    {
        while (GetMainLoop().pump(0) > 0)
        {
        }
    };
    eq->setBandFreq(1, 2000.0f);
    settle();
    EXPECT_EQ(recorder.messages, "");
    eq->addDisplay();
    eq->setBandFreq(1, 3000.0f);
    settle();
    EXPECT_EQ(recorder.messages, "eqBandChanged(1);");
    recorder.messages.clear();
    // The on/off switch belongs to no band, so the message is a different one and carries no band
    // index.
    eq->findParameter("eqallon")->setValue(Variant(0), true);
    settle();
    EXPECT_EQ(recorder.messages, "eqCurrentChanged;");
    eq->removeDisplay();
    eq->removeObserver(&recorder);
    eq->terminate();
}

TEST(EQComponent, ACopyReadsItsOwnParameters)
{
    auto eq = fourBandEq();
    // Set before cloning, so the copy has to take over the current band and aim its aliases by
    // itself.
    eq->setCurrentBand(1);
    // clone() hands over a new reference, which adopt takes without adding another. The cast below
    // relies on the clone being an EQComponent.
    auto copy = SharedPtr<Object>::adopt(eq->clone());
    auto* other = static_cast<EQComponent*>(copy.get());
    ASSERT_EQ(other->countBands(), 4);
    EXPECT_EQ(other->getCurrentBand(), 1);
    other->setBandGain(1, -3.0f);
    EXPECT_EQ(other->getBandGain(1), -3.0f);
    // Had the copy kept pointers to the original's parameters, the write of -3 would show up here.
    EXPECT_EQ(eq->getBandGain(1), 6.0f);
    Variant selected;
    // The copy's alias must lead to the copy's own gain: -3 is right, while 6 would mean that it
    // still follows the original.
    other->findParameter("selectedGain")->getValue(selected);
    EXPECT_EQ(selected.asFloat(), -3.0f);
}
