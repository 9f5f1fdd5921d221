// The console channel classes as the panel builds them: a tree from the C32's template holds
// the strip classes per group, the kinds' names, numbering and rules, and the registration that
// makes them buildable by name.
#include "Plugins/korviapanel/channels/kvchannelclasses.h"
#include "Plugins/korviapanel/channels/kvchannelgroup.h"
#include "Plugins/korviapanel/channels/kvchannelkinds.h"
#include "componenttree/model/consolocomponentbuilder.h"
#include "componenttree/model/modeltext.h"
#include "dspkit/meterdisplaymodel.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/files/filetype.h"
#include "framework/core/files/url.h"
#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Zyk;
using namespace Vantorin::QX;
using namespace Vantorin::Quillon;

namespace
{

// The C32's tree, built once for the suite from the model the panel ships, under an unnamed
// root as the panel builds it, then started. (The FX returns' class is one nobody registers:
// they stay plain components.)
class ZarnTreeTest : public ::testing::Test
{
protected:
    // Runs once, before the first test. The steps depend on each other: the classes are
    // registered, the model is loaded, the tree is built from it under root, and only then is root
    // started.
    static void SetUpTestSuite()
    {
        // Has to come before build(): a strip class that is not registered by then would be left a
        // plain component, as the FX returns are.
        registerChannelClasses();
        builder = new ConsoloComponentBuilder;
        Url url;
        url.fromUtf8Path((std::string(KORVIAPANEL_RESOURCES) + "/quillondefs.xml").c_str(), IUrl::kFile);
        root = new RemoteComponent;
        // build() runs only when load() succeeded. The outcome is kept in a flag instead of being
        // asserted here, so that SetUp() can report it for each test.
        built = builder->getModel().load(url) && builder->build(*root, "ZarnMixer", RemoteComponent::kClass);
        // Called even when the build failed, which keeps it paired with terminate() in
        // TearDownTestSuite().
        root->initialize(nullptr);
        GetSignalHandler().dispatchPending(GetSystemTicks());
    }
    static void TearDownTestSuite()
    {
        // The reverse of the setup: terminate() while the tree is still whole, then release() for
        // the reference that came with new. The builder goes after the tree it made.
        root->terminate();
        root->release();
        root = nullptr;
        builder->release();
        builder = nullptr;
    }
    // A fatal failure in SetUp() makes the test framework skip the test body, so the tests can use
    // the tree without asking whether it exists.
    void SetUp() override { ASSERT_TRUE(built); }

    static ObjectNode* group(const char* name) { return root->findChild(String(name)); }
    // The index counts from 0 while the channels are named from 1: channel("line", 5) is "ch6". A
    // missing group gives null.
    static ObjectNode* channel(const char* groupName, int32 index)
    {
        ObjectNode* node = group(groupName);
        return node ? node->getChild(index) : nullptr;
    }
    // Gives null for a missing group, a missing channel or a node that is no strip, such as those
    // in "fxreturn". The kind is tested before the cast because static_cast itself checks nothing.
    static KVChannelComponent* strip(const char* groupName, int32 index)
    {
        ObjectNode* node = channel(groupName, index);
        return node && node->isKindOf(KVChannelComponent::kClass) ? static_cast<KVChannelComponent*>(node)
                                                                  : nullptr;
    }

    // These statics live as long as the suite, so a value set by one test is still there for the
    // next. A test should put back what it changes or use strips whose state no other test relies
    // on.
    static ConsoloComponentBuilder* builder;
    static RemoteComponent* root;
    static bool built;
};

ConsoloComponentBuilder* ZarnTreeTest::builder = nullptr;
RemoteComponent* ZarnTreeTest::root = nullptr;
bool ZarnTreeTest::built = false;

std::string propertyText(Object& object, const char* name)
{
    Variant value;
    if (!object.getProperty(value, name))
        return "<none>";
    return value.asString().toUtf8();
}

// An unknown property gives -1, so a check for 0 or 1 fails on it instead of passing by accident.
int32 propertyInt(Object& object, const char* name)
{
    Variant value;
    return object.getProperty(value, name) ? int32(value.asInt()) : -1;
}

} // namespace

TEST_F(ZarnTreeTest, EveryGroupHoldsTheTemplatesChannelsOfItsKind)
{
    struct Row
    {
        const char* group;
        int32 count;
        const MetaClass* channelClass; // null: a plain component, no strip
    };
    const Row rows[] = {
        {"line", 32, &KVMicLineComponent::kClass},
        {"aux", 14, &KVMonoBusComponent::kClass},
        {"fxbus", 4, &KVFXBusComponent::kClass},
        {"sub", 4, &KVSubGroupComponent::kClass},
        {"main", 1, &KVStereoMainComponent::kClass},
        {"return", 4, &KVStereoLineComponent::kClass},
        {"fxreturn", 4, nullptr},
        {"talkback", 1, &KVMicLineComponent::kClass},
    };
    for (const Row& row : rows)
    {
        ObjectNode* node = group(row.group);
        ASSERT_NE(node, nullptr) << row.group;
        // Compares the addresses of the meta classes, which demands exactly this class. isKindOf()
        // would also accept a class derived from it.
        EXPECT_EQ(&node->getMetaClass(), &KVChannelGroupComponent::kClass) << row.group;
        // Fatal, because the loop below takes row.count children by index and uses each without a
        // null check.
        ASSERT_EQ(node->countChildren(), row.count) << row.group;
        for (int32 i = 0; i < row.count; ++i)
        {
            ObjectNode* child = node->getChild(i);
            // The position is zero-based and the name one-based: i = 0 must be "ch1", and i = 31
            // in "line" must be "ch32".
            EXPECT_EQ(child->getName().toUtf8(), "ch" + std::to_string(i + 1)) << row.group;
            if (row.channelClass)
                EXPECT_EQ(&child->getMetaClass(), row.channelClass) << row.group << " " << i;
            else
                EXPECT_FALSE(child->isKindOf(KVChannelComponent::kClass)) << row.group << " " << i;
        }
    }
}

TEST_F(ZarnTreeTest, KindsGiveFormShortNameKindCodeAndDefaultName)
{
    struct Row
    {
        const char* group;
        int32 index;
        const char* form;
        const char* shortName;
        int32 kindCode;
        const char* defaultName;
    };
    // The indexes count from 0, so {"line", 11} is channel 12 and {"return", 2} is the third
    // return, lettered C. The talkback strip shares form and kind code 0 with the inputs, while
    // "Ret", "Sub" and "Main" are default names without a number or letter.
    const Row rows[] = {
        {"line", 11, "Korvia/ChannelView", "Ch 12", 0, "Ch. 12"},
        {"talkback", 0, "Korvia/ChannelView", "Ch 1", 0, "Ch. 1"},
        {"return", 2, "Korvia/StereoReturnChannelView", "Ret C", 1, "Ret"},
        {"aux", 8, "Korvia/AuxChannelView", "Aux 9", 4, "Mix9"},
        {"aux", 4, "Korvia/AuxChannelView", "Aux 5", 4, "Mix5"},
        {"fxbus", 3, "Korvia/FxChannelView", "FX D", 5, "FX D"},
        {"fxbus", 1, "Korvia/FxChannelView", "FX B", 5, "FX B"},
        {"sub", 1, "Korvia/SubChannelView", "Sub 2", 6, "Sub"},
        {"main", 0, "Korvia/MainChannelView", "Main", 7, "Main"},
    };
    for (const Row& row : rows)
    {
        KVChannelComponent* channel = strip(row.group, row.index);
        ASSERT_NE(channel, nullptr) << row.group << " " << row.index;
        EXPECT_STREQ(channel->getForm().str(), row.form) << row.group;
        EXPECT_EQ(propertyText(*channel, "shortName"), row.shortName);
        EXPECT_EQ(channel->getKindCode(), row.kindCode) << row.group;
        EXPECT_EQ(channel->getDefaultName().toUtf8(), row.defaultName);
    }
}

// Indexes 2 and 3 are buses 3 and 4, an odd and even pair. With both links set, just the even one
// may report itself as the pan mix.
TEST_F(ZarnTreeTest, LinkingTwoAuxBusesMakesTheSecondThePanMix)
{
    KVChannelComponent* aux3 = strip("aux", 2);
    KVChannelComponent* aux4 = strip("aux", 3);
    ASSERT_TRUE(aux3 && aux4);
    IParameter* link3 = aux3->getParameterByTag(KVChannelComponent::kTagLink);
    IParameter* link4 = aux4->getParameterByTag(KVChannelComponent::kTagLink);
    ASSERT_TRUE(link3 && link4);
    EXPECT_EQ(propertyInt(*aux3, "isPanMix"), 0);
    EXPECT_EQ(propertyInt(*aux4, "isPanMix"), 0);
    link3->setValue(Variant(int32(1)), false);
    link4->setValue(Variant(int32(1)), false);
    EXPECT_EQ(propertyInt(*aux3, "isPanMix"), 0);
    EXPECT_EQ(propertyInt(*aux4, "isPanMix"), 1);
    // Unlinking checks the way back and also leaves the shared tree as it was found.
    link3->setValue(Variant(int32(0)), false);
    link4->setValue(Variant(int32(0)), false);
    EXPECT_EQ(propertyInt(*aux4, "isPanMix"), 0);
}

TEST_F(ZarnTreeTest, StereoStripsAreNeverLinkedAndAlwaysVisible)
{
    for (const char* groupName : {"return", "main"})
    {
        KVChannelComponent* channel = strip(groupName, 0);
        ASSERT_NE(channel, nullptr);
        // The parameter is optional here: a stereo strip without a link switch passes as well, and
        // one that has it must ignore it. Link 1 with master 0 is the very combination that hides
        // an input in the next test.
        if (IParameter* link = channel->getParameterByTag(KVChannelComponent::kTagLink))
            link->setValue(Variant(int32(1)), false);
        if (IParameter* master = channel->getParameterByTag(KVChannelComponent::kTagLinkMaster))
            master->setValue(Variant(int32(0)), false);
        EXPECT_FALSE(channel->isLinked()) << groupName;
        EXPECT_EQ(propertyInt(*channel, "visible"), 1) << groupName;
    }
}

TEST_F(ZarnTreeTest, ALinkedSlaveInputIsHiddenAndShownAgainWhenUnlinked)
{
    KVChannelComponent* input = strip("line", 5);
    ASSERT_NE(input, nullptr);
    IParameter* link = input->getParameterByTag(KVChannelComponent::kTagLink);
    IParameter* master = input->getParameterByTag(KVChannelComponent::kTagLinkMaster);
    ASSERT_TRUE(link && master);
    // Master is cleared first, so the strip counts as a slave from the moment the link is set.
    master->setValue(Variant(int32(0)), false);
    link->setValue(Variant(int32(1)), false);
    EXPECT_EQ(propertyInt(*input, "visible"), 0);
    link->setValue(Variant(int32(0)), false);
    // Master is still 0 at this point, so not being the master hides a strip only while it is
    // linked.
    EXPECT_EQ(propertyInt(*input, "visible"), 1);
}

TEST_F(ZarnTreeTest, StripsWithProcessingReportHasDSP)
{
    EXPECT_EQ(propertyInt(*strip("line", 0), "hasDSP"), 1);
    EXPECT_EQ(propertyInt(*strip("main", 0), "hasDSP"), 1);
    // Made directly and not by the builder, so it has none of the processing blocks the template
    // puts under a strip. This shows that hasDSP depends on the strip's content and not on its
    // class.
    auto bare = makeShared<KVMicLineComponent>();
    EXPECT_EQ(propertyInt(*bare, "hasDSP"), 0);
}

TEST_F(ZarnTreeTest, ResettingTheChannelOnTheMixerRestoresTheDefaultName)
{
    KVChannelComponent* input = strip("line", 2);
    ASSERT_NE(input, nullptr);
    IParameter* userName = input->getParameterByTag(KVChannelComponent::kTagUserName);
    IParameter* reset = input->getParameterByTag(KVChannelComponent::kTagResetEQDyn);
    ASSERT_TRUE(userName && reset);
    userName->setValue(Variant::held(String("Kick")), false);
    // Reset is judged by its effect on another parameter: "Kick" has to give way to the default
    // for index 2, which is "Ch. 3".
    reset->setValue(Variant(int32(1)), true);
    String name;
    userName->getString(name);
    EXPECT_EQ(name.toUtf8(), "Ch. 3");
}

namespace
{

// The first storable parameter of a component.
IParameter* storableOf(Component& component)
{
    // Goes through the parameters in their own order and returns the first one flagged storable,
    // or null. Two components of the same class therefore give matching parameters, which the
    // preset test relies on when it pairs source and target.
    for (int32 i = 0; i < component.getParams().count(); ++i)
        if (IParameter* parameter = component.getParams().at(i);
            parameter->getState(ConsoloComponent::kStorable))
            return parameter;
    return nullptr;
}

// Normalized values lie between 0 and 1, so -1 for a null parameter cannot match an expected
// value.
double normalizedOf(IParameter* parameter)
{
    return parameter ? parameter->getNormalized() : -1.0;
}

} // namespace

TEST_F(ZarnTreeTest, AChannelPresetCarriesTheProcessingBlocksAndNotTheChannelsOwnParameters)
{
    KVChannelComponent* source = strip("line", 0);
    KVChannelComponent* target = strip("line", 1);
    ASSERT_TRUE(source && target);
    struct Moved
    {
        IParameter* from;
        IParameter* to;
    };
    std::vector<Moved> blocks;
    for (const char* block : {"filter", "gate", "comp", "limit", "eq"})
    {
        // A missing block stays null through the static_cast, so the assert below catches it.
        auto* from = static_cast<Component*>(source->findChild(String(block)));
        auto* to = static_cast<Component*>(target->findChild(String(block)));
        ASSERT_TRUE(from && to) << block;
        blocks.push_back({storableOf(*from), storableOf(*to)});
        ASSERT_TRUE(blocks.back().from && blocks.back().to) << block;
        // Source and target start at opposite ends. A target that reads 1.0 after the load can
        // have got it only from the stream.
        blocks.back().from->setNormalized(1.0f, false);
        blocks.back().to->setNormalized(0.0f, false);
    }
    IParameter* sourceVolume = source->getParameterByTag(KVChannelComponent::kTagVolume);
    IParameter* targetVolume = target->getParameterByTag(KVChannelComponent::kTagVolume);
    // The volume is itself flagged storable. That it stays out of the preset is thus a rule of the
    // strip and not the result of a missing flag.
    ASSERT_TRUE(sourceVolume && sourceVolume->getState(ConsoloComponent::kStorable));
    sourceVolume->setNormalized(0.9f, false);
    targetVolume->setNormalized(0.1f, false);

    // The cast settles which interface pointer the query for IStorable starts from.
    UnknownPtr<IStorable> storable(static_cast<IComponent*>(source));
    ASSERT_TRUE(storable);
    auto stream = makeShared<MemoryStream>();
    ASSERT_TRUE(storable->saveToStream(*stream));
    // Writing leaves the position at the end of the data, so without the seek the load would find
    // nothing to read.
    stream->seek(0, IStream::kSeekSet);
    ASSERT_TRUE(target->loadFromStream(*stream));
    for (const Moved& moved : blocks)
        EXPECT_DOUBLE_EQ(normalizedOf(moved.to), 1.0) << moved.to->getName().str();
    // The target keeps its own 0.1 and must not take the source's 0.9. The tolerance is for 0.1
    // having been set as a float.
    EXPECT_NEAR(normalizedOf(targetVolume), 0.1, 1e-6);
    FileType format;
    EXPECT_TRUE(target->getFormat(format));
    EXPECT_EQ(format.getExtension().toUtf8(), "json");
}

TEST_F(ZarnTreeTest, ABrokenChannelPresetIsRefusedAndChangesNothing)
{
    KVChannelComponent* target = strip("line", 3);
    ASSERT_NE(target, nullptr);
    auto* eq = static_cast<Component*>(target->findChild(String("eq")));
    ASSERT_NE(eq, nullptr);
    IParameter* band = storableOf(*eq);
    ASSERT_NE(band, nullptr);
    band->setNormalized(1.0f, false);
    // An empty stream, an object and an array that are cut off, and bytes that are not valid
    // UTF-8.
    for (const char* text : {"", "{\"eq\": {", "[1, 2", "\xff\xfe"})
    {
        auto stream = makeShared<MemoryStream>();
        // The length leaves out the terminating zero, so the first case really writes no bytes.
        stream->write(text, int32(std::strlen(text)));
        stream->seek(0, IStream::kSeekSet);
        EXPECT_FALSE(target->loadFromStream(*stream)) << text;
        // Checked after each text, so a load that resets or half applies the block before failing
        // is reported with the text that caused it.
        EXPECT_DOUBLE_EQ(normalizedOf(band), 1.0) << text;
    }
}

TEST_F(ZarnTreeTest, TheMixersShowPeakHoldSwitchesTheStripsPeakMarks)
{
    IParameter* showPeakHold = root->findParameterByPath(String("global/showPeakHold"));
    ASSERT_NE(showPeakHold, nullptr);
    KVChannelComponent* input = strip("line", 7);
    KVChannelComponent* sub = strip("sub", 0);
    ASSERT_TRUE(input && sub);
    // The meter models are made before the switch is touched, since the loop reads their flags.
    input->createMeterModel(1);
    sub->createMeterModel(1);
    const uint32 peak = DSPKit::MeterDisplayModel::kPeakLine;
    // The order 1, 0, 1 covers switching off and switching on again, whatever the parameter held
    // at the start.
    for (int32 state : {1, 0, 1})
    {
        showPeakHold->setValue(Variant(state), true);
        // Delivers what the change has left pending before the flags are read.
        GetSignalHandler().dispatchPending(GetSystemTicks());
        EXPECT_EQ((input->getMeterModel()->getFlags() & peak) != 0, state == 1);
        // The sub group is the counterpart: its peak line stays on in all three rounds, even while
        // the input's is off.
        EXPECT_NE(sub->getMeterModel()->getFlags() & peak, 0u);
    }
}
