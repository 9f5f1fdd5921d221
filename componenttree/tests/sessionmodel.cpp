/*
 * Holds a small component model as XML text and builds its template "Mixer" into a root that the
 * caller provides. The two component classes that the model names are entered in the registry
 * during static initialization, so they can be found by the time a test builds a tree. With
 * resolveClasses the server gets those classes; without it a client gets the same paths and
 * parameters made of the default class.
 */
#include "componenttree/tests/sessionmodel.h"

#include "componenttree/model/componentclassregistry.h"
#include "componenttree/model/consolocomponentbuilder.h"
#include "componenttree/server/serveraliascomponent.h"
#include "componenttree/tests/deskcomponent.h"
#include "componenttree/tests/modeltestsupport.h"

namespace Vantorin::QX::Test
{

using namespace Zyk;

// The foreach runs from 1 to 2 and makes "ch1" and "ch2" from one parameter list, so a parameter
// added to "Channel" appears in both. The tests rely on details here: the curve of "volume", the
// order of "Modes", and the flags of "meter" and "select".
const char* const kSessionModel = R"(<qx:ComponentModel xmlns:qx="urn:test">
  <qx:Definitions>
    <qx:StringList id="Modes"><qx:String text="Pre"/><qx:String text="Post"/><qx:String text="Off"/></qx:StringList>
  </qx:Definitions>
  <qx:Parameters>
    <qx:ParamList id="Channel">
      <qx:Param id="volume" type="float" min="-84" max="10" def="0" curve="exp"/>
      <qx:Param id="pan" type="float" min="-1" max="1" flags="bipolar mutable"/>
      <qx:Param id="mute" type="toggle"/>
      <qx:Param id="gain" type="int" min="0" max="60" def="20"/>
      <qx:Param id="label" type="string"/>
      <qx:Param id="mode" type="list" units="Modes" flags="mutable"/>
      <qx:Param id="colour" type="color"/>
      <qx:Param id="meter" type="float" flags="readonly"/>
      <qx:Param id="select" type="toggle" flags="private"/>
    </qx:ParamList>
    <qx:ParamList id="Desk"><qx:Param id="scene" type="string"/></qx:ParamList>
    <qx:ParamList id="Aliases"><qx:Param id="link" type="float"/><qx:Param id="tint" type="color"/></qx:ParamList>
  </qx:Parameters>
  <qx:Templates>
    <qx:Template id="Mixer">
      <qx:Component id="line">
        <qx:foreach id="$i" min="1" max="2"><qx:Component id="ch$i" paramlist="Channel"/></qx:foreach>
      </qx:Component>
      <qx:Component id="desk" paramlist="Desk" classname="TestDesk"/>
      <qx:Component id="alias" paramlist="Aliases" classname="TestAlias"/>
    </qx:Template>
  </qx:Templates>
</qx:ComponentModel>)";

namespace
{

Object* createDesk(const CString&, ConsoloComponent*, int32)
{
    return new DeskComponent;
}

Object* createAlias(const CString&, ConsoloComponent*, int32)
{
    return new ServerAliasComponent;
}

// The constant exists for the side effect of its initializer. It sits in the same source file as
// buildSessionTree, so a program that links that function gets the registrations as well.
[[maybe_unused]] const bool classesRegistered = []
{
    ComponentClassRegistry::instance().registerClass("TestDesk", &createDesk);
    ComponentClassRegistry::instance().registerClass("TestAlias", &createAlias);
    return true;
}();

} // namespace

bool buildSessionTree(ConsoloComponent& root, const MetaClass& defaultClass, bool resolveClasses)
{
    auto builder = makeShared<ConsoloComponentBuilder>();
    builder->setResolveClasses(resolveClasses);
    return readModel(builder->getModel(), kSessionModel) && builder->build(root, "Mixer", defaultClass);
}

} // namespace Vantorin::QX::Test
