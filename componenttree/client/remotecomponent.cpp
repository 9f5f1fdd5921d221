/*
 * Sends what happens at a node of the mirror tree to the tree's root. Each operation asks
 * getRemoteRoot anew, so a node that is moved or detached needs no update. Changes and edits go to
 * the root as a parameter observer; previews, resolving and extensions first ask it for the
 * interface needed. Every path checks that the root is not the node itself, which would otherwise
 * call itself without end.
 */
#include "componenttree/client/remotecomponent.h"

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(RemoteComponent, ConsoloComponent)

namespace
{

// Private parameters (no remote state) are the panel's own: the device never hears of them.
bool isMirrored(IParameter* parameter)
{
    // A null parameter counts as private, so the callers need no check of their own.
    return parameter && parameter->getState(ConsoloComponent::kRemote);
}

} // namespace

RemoteComponent::RemoteComponent(const String& name, const String& title) : ConsoloComponent(name, title) {}

RemoteComponent::RemoteComponent(const RemoteComponent& other) : ConsoloComponent(other) {}

tresult RemoteComponent::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IParamPreviewHandler, iid, object)
    ZYK_QUERY_INTERFACE(IResolver, iid, object)
    return ConsoloComponent::queryInterface(iid, object);
}

IParamObserver* RemoteComponent::getRemoteRoot()
{
    ObjectNode* parent = getParent();
    // The call is virtual, so the climb ends at the first ancestor that overrides it. For a node C
    // below B below A, C asks B and B asks A; if A has no override and no RemoteComponent above
    // it, the answer is null.
    if (parent && parent->isKindOf(RemoteComponent::kClass))
        return static_cast<RemoteComponent*>(parent)->getRemoteRoot();
    return nullptr;
}

bool RemoteComponent::paramChanged(IParameter* parameter)
{
    if (!isMirrored(parameter))
        return true;
    IParamObserver* root = getRemoteRoot();
    // A root that answers with this very node would hand the change back to itself.
    if (root && root != static_cast<IParamObserver*>(this))
        root->paramChanged(parameter);
    return true;
}

void RemoteComponent::paramEdit(IParameter* parameter, bool begin)
{
    // The begin and the end of an edit pass the same test, so the root gets both or neither as
    // long as the parameter's remote state stays the same.
    if (!isMirrored(parameter))
        return;
    IParamObserver* root = getRemoteRoot();
    if (root && root != static_cast<IParamObserver*>(this))
        root->paramEdit(parameter, begin);
}

template <class I>
UnknownPtr<I> RemoteComponent::rootPart(I* own)
{
    IParamObserver* root = getRemoteRoot();
    if (!root)
        return UnknownPtr<I>();
    UnknownPtr<I> part(root);
    if (part.get() == own)
        return UnknownPtr<I>();
    return part;
}

bool RemoteComponent::previewParam(IParameter* parameter, ParamPreviewEvent& event)
{
    UnknownPtr<IParamPreviewHandler> handler = rootPart<IParamPreviewHandler>(this);
    return handler ? handler->previewParam(parameter, event) : false;
}

IUnknown* RemoteComponent::resolve(IParameter* parameter)
{
    UnknownPtr<IResolver> resolver = rootPart<IResolver>(this);
    return resolver ? resolver->resolve(parameter) : nullptr;
}

IUnknown* RemoteComponent::getExtension(const CString& name)
{
    UnknownPtr<IExtensible> extensible = rootPart<IExtensible>(this);
    return extensible ? extensible->getExtension(name) : nullptr;
}

} // namespace Vantorin::QX
