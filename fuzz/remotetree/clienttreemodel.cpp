/*
 * Parses an XML component model held in memory and builds its "Client" template into a root the
 * caller supplies. The parse happens once per process; later calls reuse the same builder and only
 * build the tree again.
 */
#include "fuzz/remotetree/clienttreemodel.h"

#include "componenttree/client/remotecomponent.h"
#include "componenttree/model/consolocomponentbuilder.h"
#include "framework/core/containers/memorystream.h"

#include <cstring>

namespace Vantorin::QX::Fuzz
{

using namespace Zyk;

namespace
{

// The nested ids form the paths the fuzz target looks up, such as strip/send/level, and it aborts
// when one is not found, so rename them in both places.
const char* const kModel = R"(<qx:ComponentModel xmlns:qx="urn:fuzz">
  <qx:Definitions>
    <qx:StringList id="Modes"><qx:String text="Pre"/><qx:String text="Post"/><qx:String text="Off"/></qx:StringList>
  </qx:Definitions>
  <qx:Parameters>
    <qx:ParamList id="Strip">
      <qx:Param id="volume" type="float" min="-84" max="10" def="0" curve="exp"/>
      <qx:Param id="pan" type="float" min="-1" max="1" flags="bipolar mutable"/>
      <qx:Param id="mute" type="toggle"/>
      <qx:Param id="gain" type="int" min="0" max="60" def="20" flags="mutable"/>
      <qx:Param id="label" type="string"/>
      <qx:Param id="mode" type="list" units="Modes" flags="mutable"/>
      <qx:Param id="colour" type="color"/>
      <qx:Param id="meter" type="float" flags="readonly"/>
      <qx:Param id="select" type="toggle" flags="private"/>
    </qx:ParamList>
    <qx:ParamList id="Send">
      <qx:Param id="level" type="float" min="0" max="1" flags="mutable"/>
      <qx:Param id="source" type="list" units="Modes" flags="mutable"/>
    </qx:ParamList>
  </qx:Parameters>
  <qx:Templates>
    <qx:Template id="Client">
      <qx:Component id="strip" paramlist="Strip"><qx:Component id="send" paramlist="Send"/></qx:Component>
    </qx:Template>
  </qx:Templates>
</qx:ComponentModel>)";

ConsoloComponentBuilder* readBuilder()
{
    auto* builder = new ConsoloComponentBuilder; // lives until the process ends
    auto text = makeShared<MemoryStream>();
    text->write(kModel, int32(std::strlen(kModel)));
    // Writing leaves the position at the end of the text; without the seek the load would start
    // there and find no model.
    text->seek(0, IStream::kSeekSet);
    if (!builder->getModel().loadFromStream(*text, "clienttree.xml", nullptr))
    {
        builder->release();
        return nullptr;
    }
    return builder;
}

} // namespace

bool buildClientTree(ConsoloComponent& root)
{
    // A failed read is kept too: the null stays for the whole process, and later calls return
    // false without parsing again.
    static ConsoloComponentBuilder* const builder = readBuilder();
    return builder && builder->build(root, "Client", RemoteComponent::kClass);
}

} // namespace Vantorin::QX::Fuzz
