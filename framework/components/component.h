// Component: the node of every component tree (a module's root, the application, managers,
// mixer panels, channels, dialog controllers). A named ObjectNode whose children are
// components, with an embedded parameter container whose parameters report to the component,
// command routing down the tree, view creation by name, a small script surface and the
// initialize / terminate protocol that starts and stops a tree in order.
//
// A component owns its children (through ObjectNode), its parameters, its signal slots and one
// reference on the context it was initialised with. Objects registered with addObject are not
// owned: whoever registers one keeps it alive as long as the component. Trees are built,
// started, stopped and asked on the main thread; the component takes no locks.
#pragma once

#include "framework/components/paramcontainer.h"
#include "framework/core/containers/objectnode.h"
#include "framework/core/messaging/signalslot.h"
#include "platform/base/icomponent.h"
#include "platform/base/icontroller.h"
#include "platform/base/iparameter.h"
#include "platform/base/iviewfactory.h"
#include "platform/zykgui/commands/icommandtable.h"

#include <vector>

namespace Zyk
{

struct IContextMenu;

struct IContextMenuHandler : IUnknown
{
    // Adds the handler's items to a context menu that is about to open.
    virtual tresult appendContextMenu(IContextMenu& menu) = 0;

    // {BAE9709A-AF57-439B-9809-8E9808468DA2}
    ZYK_DECLARE_IID(0xBAE9709A, 0xAF57, 0x439B, 0x98, 0x09, 0x8E, 0x98, 0x08, 0x46, 0x8D, 0xA2)
};

class Component : public ObjectNode,
                  public IComponent,
                  public IExtensible,
                  public IController,
                  public IParamObserver,
                  public IViewFactory,
                  public ICommandHandler,
                  public IContextMenuHandler
{
    ZYK_DECLARE_CLASS(Component, ObjectNode)

    explicit Component(const String& name = String(), const String& title = String());
    // A clone of its own: the same name, title and persistent mark, clones of the children
    // and of the parameters (reporting to the new component, with the same tags), and no
    // context, signal slots or named objects of the original, which stay the original's.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    // Takes over the caller's reference, as ObjectNode's addChild.
    bool addChild(Component* child) { return ObjectNode::addChild(child); }
    using ObjectNode::addChild;

    void setTitle(const String& newTitle) { title = newTitle; }
    const String& getTitle() const { return title; }
    // The title, or the name when the title is empty.
    const String& getDisplayTitle() const;

    void setPersistent(bool state) { persistent = state; }
    bool isPersistent() const { return persistent; }

    // Registers an object that getObject finds by name; not counted.
    void addObject(const CString& name, IUnknown* object);

    ParamContainer& getParams() { return params; }
    const ParamContainer& getParams() const { return params; }
    SignalSlotList& getSignalSlots() { return signalSlots; }
    IUnknown* getContext() const { return context.get(); }

    // Each child in index order (with persistentOnly, only those marked persistent) loads from
    // the attribute list named after it; with loadAbsent a child without one loads from an
    // empty list, else it keeps its state. True.
    bool loadChildren(const Storage& storage, bool loadAbsent, bool persistentOnly);
    // Each child taken as above saves into a list of its own, kept under its name unless it
    // stayed empty. True.
    bool saveChildren(const Storage& storage, bool persistentOnly) const;

    // Object
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(ObjectNode)
    Object* clone() const override { return new Component(*this); }
    // The parameters, when there are any. True.
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    bool toString(String& text, int32 flags) const override;
    bool getProperty(Variant& value, const CString& name) override;
    bool invokeMethod(Variant& result, IMessage& call) override;

    // IComponent
    tresult initialize(IUnknown* newContext) override;
    tresult terminate() override;
    bool canTerminate() const override;

    // IExtensible
    IUnknown* getExtension(const CString&) override { return nullptr; }

    // IController
    int32 countParameters() override;
    IParameter* getParameterAt(int32 index) override;
    IParameter* findParameter(const CString& name) override;
    IUnknown* getObject(const CString& name) override;
    IParameter* getParameterByTag(int32 tag) override;

    // IParamObserver: subclasses react to their parameters here.
    bool paramChanged(IParameter*) override { return false; }
    void paramEdit(IParameter*, bool) override {}

    // IViewFactory: views come from the module's theme; a component without one makes none.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

    // ICommandHandler: routes to the children in index order; the first that handles the
    // command ends the search.
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

    // IContextMenuHandler
    tresult appendContextMenu(IContextMenu&) override { return kNotImplemented; }

private:
    struct ObjectEntry
    {
        MutableCString name;
        IUnknown* object; // not counted
    };

    bool persistent = false;
    SharedPtr<IUnknown> context;
    String title;
    ParamContainer params;
    SignalSlotList signalSlots;
    std::vector<ObjectEntry> namedObjects;

    Component* getComponentAt(int32 index) const;
    bool takesChild(const Component& child, bool persistentOnly) const;
    void cloneParametersOf(const Component& other);
};

} // namespace Zyk

namespace Zyk
{

// The IResolver part of a component whose parameters stand for objects that another
// component of its tree knows how to find (the root of a remote tree): resolve passes the
// request on to that component's resolver. Embedded in its owner, whose reference count and
// interfaces it shares.
class ForwardingResolver : public EmbeddedPart<IResolver>
{
public:
    explicit ForwardingResolver(Component& owner)
        : EmbeddedPart(static_cast<IComponent&>(owner)), owner(owner)
    {
    }

    // Not counted: the root of a tree outlives its components.
    void setTarget(Component* component) { target = component; }
    Component* getTarget() const { return target; }

    // The target's resolver's answer; null without a target, when the target is the owner
    // itself or when it has no resolver. Not counted for the caller.
    IUnknown* resolve(IParameter* parameter) override;

private:
    Component& owner;
    Component* target = nullptr;
};

} // namespace Zyk
