/*
 * Builds the component tree of the server-tree fuzz target from an XML model embedded as text. The
 * model is parsed on the first call to buildServerTree, and the resulting builder is shared by
 * later calls; each call fills the caller's root from the "Server" template and then links the
 * alias parameters to strip 1. Classnames in the model reach the code through factories registered
 * before the parse. Once built, the desk answers commands from one table of category and name
 * pairs, and its menu items name entries of that table.
 */
#include "fuzz/remotetree/servertreemodel.h"

#include "componenttree/model/componentclassregistry.h"
#include "componenttree/model/consolocomponentbuilder.h"
#include "componenttree/server/serveraliascomponent.h"
#include "framework/core/containers/memorystream.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/commands/imenu.h"
#include "platform/zyktext/variant.h"

#include <cstring>

namespace Vantorin::QX::Fuzz
{

using namespace Zyk;

ZYK_DEFINE_CLASS(FuzzDesk, ServerComponent)

namespace
{

// The ids here are repeated in code: the template "Server", the classnames given to the registry
// and the paths used to link aliases must change together. The foreach runs $i from 1 to 2, which
// gives strip1 and strip2.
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
      <qx:Param id="meter" type="float" def="0.25" flags="readonly"/>
      <qx:Param id="select" type="toggle" flags="private"/>
    </qx:ParamList>
    <qx:ParamList id="Desk"><qx:Param id="scene" type="string"/></qx:ParamList>
    <qx:ParamList id="Aliases"><qx:Param id="link" type="float"/><qx:Param id="tint" type="color"/></qx:ParamList>
  </qx:Parameters>
  <qx:Templates>
    <qx:Template id="Server">
      <qx:foreach id="$i" min="1" max="2"><qx:Component id="strip$i" paramlist="Strip"/></qx:foreach>
      <qx:Component id="desk" paramlist="Desk" classname="FuzzDesk"/>
      <qx:Component id="alias" paramlist="Aliases" classname="FuzzAlias"/>
    </qx:Template>
  </qx:Templates>
</qx:ComponentModel>)";

// Read by both offers and interpretCommand. An entry with a new category also needs that category
// in checkCommandCategory.
const char* const kOffered[][2] = {{"Desk", "Reset"}, {"Scene", "Recall"}, {"Scene", "Store"}};

Object* createDesk(const CString&, ConsoloComponent*, int32)
{
    return new FuzzDesk;
}

Object* createAlias(const CString&, ConsoloComponent*, int32)
{
    return new ServerAliasComponent;
}

ConsoloComponentBuilder* readBuilder()
{
    ComponentClassRegistry::instance().registerClass("FuzzDesk", &createDesk);
    ComponentClassRegistry::instance().registerClass("FuzzAlias", &createAlias);
    auto* builder = new ConsoloComponentBuilder; // lives until the process ends
    builder->setResolveClasses(true);
    auto text = makeShared<MemoryStream>();
    text->write(kModel, int32(std::strlen(kModel)));
    // Writing leaves the stream at its end, so it is rewound for the parser to start at the first
    // byte.
    text->seek(0, IStream::kSeekSet);
    if (!builder->getModel().loadFromStream(*text, "servertree.xml", nullptr))
    {
        builder->release();
        return nullptr;
    }
    return builder;
}

} // namespace

// Compares the joined text, so "Scene/Store" matches but "Scene/Reset" does not, though both words
// occur in the table.
bool FuzzDesk::offers(const std::string& categoryAndName)
{
    for (const auto& offered : kOffered)
        if (categoryAndName == std::string(offered[0]) + "/" + offered[1])
            return true;
    return false;
}

bool FuzzDesk::checkCommandCategory(const CommandMsg& command)
{
    return command.category == "Desk" || command.category == "Scene" ||
           ServerComponent::checkCommandCategory(command);
}

bool FuzzDesk::interpretCommand(const CommandMsg& command)
{
    for (const auto& offered : kOffered)
        if (command.category == offered[0] && command.name == offered[1])
        {
            // A check-only command is answered with true but not recorded, so ran holds only real
            // executions, such as "Desk/Reset".
            if (!command.checkOnly())
                ran.push_back(std::string(offered[0]) + "/" + offered[1]);
            return true;
        }
    return ServerComponent::interpretCommand(command);
}

void FuzzDesk::notify(ISubject* subject, IMessage& message)
{
    if (std::strcmp(message.getID().str(), "extendMenu") != 0)
        return ServerComponent::notify(subject, message);
    // An argument that is not a context menu leaves the message without effect.
    UnknownPtr<IContextMenu> menu{message.getArg(0).getObject()};
    if (!menu)
        return;
    menu->setContextId("Param:desk/scene");
    menu->addCommandItem(u"Recall", "Scene", "Recall", nullptr);
    menu->addSeparator();
    menu->addCommandItem(u"Store", "Scene", "Store", nullptr);
}

bool buildServerTree(ConsoloComponent& root)
{
    // Initialised once, so a failed parse is remembered as null and every later call returns false
    // without trying again.
    static ConsoloComponentBuilder* const builder = readBuilder();
    if (!builder || !builder->build(root, "Server", ServerComponent::kClass))
        return false;
    UnknownPtr<IAliasParam> link{root.findParameterByPath(String("alias/link"))};
    UnknownPtr<IAliasParam> tint{root.findParameterByPath(String("alias/tint"))};
    if (!link || !tint)
        return false;
    // Each alias gets an original of its own type: link and volume are floats, tint and colour are
    // colors.
    link->setOriginal(root.findParameterByPath(String("strip1/volume")));
    tint->setOriginal(root.findParameterByPath(String("strip1/colour")));
    return true;
}

} // namespace Vantorin::QX::Fuzz
