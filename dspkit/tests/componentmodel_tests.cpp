// The kit's components built from component-model XML by their class names, with their class
// data from a Data block, as the panel's model names them.
#include "dspkit/dynamicscomponent.h"
#include "dspkit/eqcomponent.h"

#include "componenttree/model/consolocomponentbuilder.h"
#include "framework/core/containers/memorystream.h"
#include "platform/zyktext/variant.h"

#include <gtest/gtest.h>

#include <string>

using namespace DSPKit;
using namespace Zyk;
using namespace Vantorin::QX;

namespace
{

// Feeds a small model through the builder and checks that each component takes its values from its
// parameter list and its Data block. The template holds a compressor and a one-band EQ; their Data
// maps component properties to parameter ids, and the paramlist attribute picks the list in which
// those ids are found. Both lists have an "on" parameter, so the two components share the name but
// not the list.
constexpr const char* kModel = R"(<qx:ComponentModel xmlns:qx="urn:test">
  <qx:Parameters>
    <qx:ParamList id="Comp">
      <qx:Param id="threshold" type="float" min="-56" max="0" def="-20"/>
      <qx:Param id="ratio" type="float" min="1" max="20" def="4"/>
      <qx:Param id="on" type="int" min="0" max="1" def="1"/>
    </qx:ParamList>
    <qx:ParamList id="Hpf">
      <qx:Param id="hpf" type="float" min="20" max="400" def="80"/>
      <qx:Param id="on" type="int" min="0" max="1" def="1"/>
    </qx:ParamList>
  </qx:Parameters>
  <qx:Templates>
    <qx:Template id="Strip">
      <qx:Component id="comp" classname="DynamicsComponent" paramlist="Comp"><qx:Data>{"dynamicsType": "Compressor",
        "params": {"active": "on", "midHighThreshold": "threshold", "highRatio": "ratio"}}</qx:Data></qx:Component>
      <qx:Component id="hpf" classname="EQComponent" paramlist="Hpf"><qx:Data>{"numBands": 1,
        "displayRange": {"minFreq": 20, "maxFreq": 20000, "minLevel": -15, "maxLevel": 15},
        "defaults": {"type": "LowCut", "q": 0.7, "gain": 0, "freq": 24},
        "bands": [{"type": "", "gain": "", "q": "", "freq": "hpf", "active": ""}], "active": "on"}</qx:Data></qx:Component>
    </qx:Template>
  </qx:Templates>
</qx:ComponentModel>)";

} // namespace

TEST(KitComponentsFromTheModel, BuildByClassNameWithTheirClassData)
{
    // The model names its classes only as text, so both are registered before anything is built.
    EQComponent::registerComponentClass();
    DynamicsComponent::registerComponentClass();
    auto builder = makeShared<ConsoloComponentBuilder>();
    auto stream = makeShared<MemoryStream>();
    const std::string text = kModel;
    stream->write(text.data(), int32(text.size()));
    // Writing leaves the position at the end of the text, so the stream is rewound before the
    // model reads it.
    stream->seek(0, IStream::kSeekSet);
    ASSERT_TRUE(builder->getModel().loadFromStream(*stream, "test.xml", nullptr));
    auto root = makeShared<RemoteComponent>();
    ASSERT_TRUE(builder->build(*root, "Strip", RemoteComponent::kClass));
    ASSERT_EQ(root->countChildren(), 2);

    // The class is checked with a fatal assertion first, because the static_cast after it has no
    // check of its own.
    ASSERT_TRUE(root->getChild(0)->isClass(DynamicsComponent::kClass));
    auto* comp = static_cast<DynamicsComponent*>(root->getChild(0));
    EXPECT_EQ(comp->getDynamicsType(), IDynamicsEditor::kCompressor);
    // Index 2 reads the values mapped through "midHighThreshold" and "highRatio"; -20 and 4 are
    // the defaults of the "threshold" and "ratio" parameters.
    EXPECT_EQ(comp->getThreshold(2), -20.0f);
    EXPECT_EQ(comp->getRatio(2), 4.0f);
    EXPECT_TRUE(comp->isActive());

    ASSERT_TRUE(root->getChild(1)->isClass(EQComponent::kClass));
    auto* hpf = static_cast<EQComponent*>(root->getChild(1));
    EXPECT_EQ(hpf->countBands(), 1);
    EXPECT_EQ(hpf->getBandType(0), 3); // the default type: the band's "type" is the empty text
    // The band's "freq" names the "hpf" parameter, whose default of 80 wins over the 24 in the
    // Data block's defaults.
    EXPECT_EQ(hpf->getBandFreq(0), 80.0f);
    // "active" is tied to the "on" parameter, which defaults to 1, so the EQ must not be bypassed.
    EXPECT_FALSE(hpf->isBypassed());
}
