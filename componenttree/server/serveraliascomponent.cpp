/*
 * Fills a server node with aliases built from model definitions: the definition gives name, tag
 * and visibility, while the value stays with the parameter the alias stands for.
 */
#include "componenttree/server/serveraliascomponent.h"

#include "componenttree/model/modelelement.h"
#include "framework/components/aliasparam.h"

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ServerAliasComponent, ServerComponent)

namespace
{

// An alias whose type the model fixes (string, colour) whatever it stands for.
class TypedAliasParam : public AliasParam
{
public:
    TypedAliasParam(const CString& name, int32 type) : AliasParam(name), type(type) {}
    Object* clone() const override { return new TypedAliasParam(*this); }
    // The stored type replaces AliasParam's own answer, so it holds whatever the alias points at.
    int32 getType() const override { return type; }

private:
    int32 type;
};

} // namespace

bool ServerAliasComponent::addParameter(const ParamDefinition& definition, const ComponentModel&)
{
    const CString name(definition.getId().c_str());
    SharedPtr<IParameter> alias;
    if (definition.getType() == kParamString)
        alias = SharedPtr<IParameter>::adopt(new TypedAliasParam(name, IParameter::kString));
    else if (definition.getType() == kParamColor)
        alias = SharedPtr<IParameter>::adopt(new TypedAliasParam(name, IParameter::kColor));
    else
        alias = SharedPtr<IParameter>::adopt(new AliasParam(name));
    // A definition with kParamPrivate set clears kRemote, which keeps the alias out of broadcasts
    // and of "Synchronize".
    alias->setState(kRemote, (definition.getFlags() & kParamPrivate) == 0);
    return getParams().add(alias, definition.getTag()) != nullptr;
}

} // namespace Vantorin::QX
