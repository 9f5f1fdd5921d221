// RemoteComponent: the node of a client's mirror tree. It does no network work itself: the
// changes and edits of its parameters, previews, resolver and extension queries go to the root
// of its tree (the client root, which overrides getRemoteRoot to answer its own observer). The
// search for the root goes from parent to parent through RemoteComponents only, so a node
// below a component of another class has no root and its changes stay local.
//
// Owned by its tree; main thread only.
#pragma once

#include "componenttree/client/iparampreviewhandler.h"
#include "componenttree/model/consolocomponent.h"

namespace Vantorin::QX
{

class RemoteComponent : public ConsoloComponent, public Zyk::IParamPreviewHandler, public Zyk::IResolver
{
    ZYK_DECLARE_CLASS(RemoteComponent, ConsoloComponent)

    explicit RemoteComponent(const Zyk::String& name = Zyk::String(),
                             const Zyk::String& title = Zyk::String());
    RemoteComponent(const RemoteComponent& other);

    Object* clone() const override { return new RemoteComponent(*this); }
    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(ConsoloComponent)

    // The parameter observer of the tree's client root (not counted); null without one.
    virtual Zyk::IParamObserver* getRemoteRoot();

    // IParamObserver: changes and edits of mirrored parameters (state kRemote) are passed to
    // the root; those of private parameters stay local. Always true.
    bool paramChanged(Zyk::IParameter* parameter) override;
    void paramEdit(Zyk::IParameter* parameter, bool begin) override;

    // IParamPreviewHandler, IResolver, IExtensible: passed to the root's, unless that is this
    // node's own; 0 without a root.
    bool previewParam(Zyk::IParameter* parameter, Zyk::ParamPreviewEvent& event) override;
    Zyk::IUnknown* resolve(Zyk::IParameter* parameter) override;
    Zyk::IUnknown* getExtension(const Zyk::CString& name) override;

private:
    // The root's interface I, unless there is no root or it is this node's own part.
    template <class I>
    Zyk::UnknownPtr<I> rootPart(I* own);
};

} // namespace Vantorin::QX
