/*
 * Ties a mixer component to presets of one kind. Stores and restores run through the preset onto
 * the target, which is looked up from the parent at each call instead of being kept. For a drop,
 * canInsertData filters the drag and leaves a handler in the session, from which insertData takes
 * the first accepted preset. For a drag out, the grip puts the mediator itself into the session,
 * and the convert filter turns it into a preset in memory.
 */
#include "Plugins/korviapanel/presets/kvpresetmediator.h"

#include "Plugins/korviapanel/presets/kvpresetdraghandler.h"
#include "componenttree/client/remotecomponent.h"
#include "componenttree/presets/clipboarditem.h"
#include "framework/core/files/url.h"
#include "framework/core/text/localstring.h"
#include "framework/module/gui/dragcontrol.h"
#include "framework/module/presets/preset.h"
#include "platform/zykgui/views/idraghandler.h"
#include "platform/zyktext/variant.h"

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVPresetMediator, Component)

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("Korvia")
LocalString kCopyText("Copy %(1)");
LocalString kDragTitle("Click+Drag Preset");
ZYK_END_LOCAL_STRINGS

// The state of a mediator's component as a preset of the mediator's kind, held in memory: the
// component's state as a clipboard copy takes it (a channel through its channel preset filter),
// named by the mediator, at a location that carries the kind's file type so that the panel's drop
// targets take it.
class KVMediatorPreset final : public Preset
{
public:
    KVMediatorPreset(const String& name, const KVPresetType& type)
        : Preset(name, 0), state(makeShared<QX::ClipboardItem>())
    {
        location.setPath(name, IUrl::kFile);
        location.setFileType(type.fileType, false);
    }
    // The copy shares the state item, so storing through either one changes what both restore.
    Object* clone() const override { return new KVMediatorPreset(*this); }

    bool getUrl(Url& url) const override
    {
        url = location;
        return true;
    }
    // A mediator without a component gives a null target, which fails here instead of reaching the
    // clipboard item.
    bool store(IUnknown* target) override { return target && state->store(target); }
    bool restore(IUnknown* target) override { return target && state->restore(target); }

private:
    SharedPtr<QX::ClipboardItem> state;
    Url location;
};

// The grip from which a mediator's current state is dragged out as a preset: the drag's source is
// the component, its one item the mediator, which the module's converter turns into a preset.
class KVPresetDragControl final : public DragControl
{
public:
    KVPresetDragControl(KVPresetMediator& mediator, const Rect& size) : DragControl(size), mediator(&mediator)
    {
        setTitle(kDragTitle.getText());
    }

protected:
    bool isOverGrabArea(const GUIMouseEvent&) override { return true; }
    void startDrag(IDragSession& session) override
    {
        session.setSource(mediator->getPresetTarget());
        // IUnknown is reachable through several bases of the mediator, so the cast has to pick
        // one.
        session.addItem(static_cast<IPresetMediator*>(mediator.get()));
    }

private:
    // Counted, so the mediator stays valid for as long as the grip does, even if its component
    // lets go of it.
    SharedPtr<KVPresetMediator> mediator;
};

} // namespace

// The target pointer is not kept, just the fact that there was one. Until the component has added
// the mediator as its child, getTarget finds no parent to serve.
KVPresetMediator::KVPresetMediator(QX::RemoteComponent* target, int32 presetType, const String& name)
    : Component(name), presetType(presetType), servesParent(target != nullptr)
{
    // The mediator is the panel's: a scene or a synchronisation of the tree leaves it out.
    setPersistent(false);
}

// Copies the kind and the flag but no component: the copy serves whichever parent it is added to.
// The type name can stay empty because getPresetTypeName fills it at each call.
KVPresetMediator::KVPresetMediator(const KVPresetMediator& other)
    : Component(other), presetType(other.presetType), servesParent(other.servesParent)
{
}

tresult KVPresetMediator::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IPresetMediator, iid, object)
    ZYK_QUERY_INTERFACE(IPresetMetaDataProvider, iid, object)
    ZYK_QUERY_INTERFACE(IDataTarget, iid, object)
    return Component::queryInterface(iid, object);
}

QX::RemoteComponent* KVPresetMediator::getTarget() const
{
    // The component it was made for owns it: its parent, for as long as it has one.
    return servesParent ? unknown_cast<QX::RemoteComponent>(static_cast<IObjectNode*>(getParent())) : nullptr;
}

KVPresetMediator* KVPresetMediator::findChildMediator(const Component& component, const String& name,
                                                      int32 presetType)
{
    auto* mediator = unknown_cast<KVPresetMediator>(static_cast<IObjectNode*>(component.findChild(name)));
    // A child with the right name but another kind counts as not found, so a caller cannot restore
    // one kind's state into another.
    return mediator && mediator->getPresetType() == presetType ? mediator : nullptr;
}

IUnknown* KVPresetMediator::getPresetTarget()
{
    QX::RemoteComponent* component = getTarget();
    // The cast goes through Unknown to settle on one of the component's IUnknown bases.
    return component ? static_cast<IUnknown*>(static_cast<Unknown*>(component)) : nullptr;
}

const String& KVPresetMediator::getPresetTypeName()
{
    // Kept in a member because the method returns a reference, which must outlive the call.
    presetTypeName = getType().fileType.getMimeType();
    return presetTypeName;
}

const String& KVPresetMediator::makePresetName(String& name, bool)
{
    // Cleared first, so that text the caller left in name cannot pass for the target's and block
    // the fallbacks.
    name = String();
    if (QX::RemoteComponent* component = getTarget())
        component->toString(name, 0);
    if (name.isEmpty())
    {
        const String& folder = getType().folder;
        // For a folder "Effects/Reverb" the last "/" is at 7, so the text from 8 on, "Reverb", is
        // the name.
        name = folder.subString(folder.lastIndex(String("/")) + 1);
    }
    if (name.isEmpty())
        name = getType().fileType.getDescription();
    return name;
}

bool KVPresetMediator::storePreset(IPreset& preset)
{
    return preset.store(getPresetTarget());
}

bool KVPresetMediator::restorePreset(IPreset& preset)
{
    return preset.restore(getPresetTarget());
}

std::vector<int32> KVPresetMediator::getAcceptedTypes(IUnknown* dragged) const
{
    // The mediator's own kind is in the list in every case. A gate gives gate and channel for a
    // dragged file, but gate alone when another mediator is dragged.
    std::vector<int32> types{presetType};
    const bool isBlock = presetType == KVPresetType::kGate || presetType == KVPresetType::kCompressor ||
                         presetType == KVPresetType::kEQ;
    // A block takes a channel preset's part for it, but not the state of another mediator.
    if (isBlock && !(dragged && unknown_cast<KVPresetMediator>(dragged)))
        types.push_back(KVPresetType::kChannel);
    if (presetType == KVPresetType::kChannelNames)
        types.push_back(KVPresetType::kScene);
    return types;
}

namespace
{

// The first item of the drag session, or null.
IUnknown* firstDragged(IUnknown* session)
{
    UnknownPtr<IDragSession> drag(session);
    return drag && drag->countItems() > 0 ? drag->getItem(0) : nullptr;
}

} // namespace

bool KVPresetMediator::canInsertData(IUnknown*, IUnknown* session, IView* view, const DataTargetIndex&)
{
    UnknownPtr<IDragSession> drag(session);
    IUnknown* dragged = firstDragged(session);
    // Dropping a mediator on itself would restore the component's state onto the component it came
    // from.
    if (!drag || (dragged && unknown_cast<KVPresetMediator>(dragged) == this))
        return false;
    // The first item decides the list: whether it is a mediator settles if a block also takes
    // channel presets.
    auto filter = SharedPtr<KVPresetTypeFilter>::adopt(new KVPresetTypeFilter(getAcceptedTypes(dragged)));
    auto handler = SharedPtr<KVPresetDragHandler>::adopt(new KVPresetDragHandler(view));
    String text;
    // The mediator's own name fills the placeholder, so one with the default name shows "Copy
    // Presets".
    text.appendFormat(kCopyText.getText(), Variant(getName()));
    // Leaves before the session is touched, so a refused drag keeps the handler and result it had.
    if (!handler->dragPreset(*drag.get(), filter.get(), text))
        return false;
    // Without a view the call just answers whether the drag would be taken; the session gets no
    // handler, and insertData has to filter for itself.
    if (view)
    {
        handler->setDropTarget(this);
        // insertData finds the handler through the session, so the presets filtered here are the
        // ones it restores.
        drag->setDragHandler(handler.get());
        drag->setResult(IDragSession::kDropCopy);
    }
    return true;
}

bool KVPresetMediator::insertData(IUnknown*, IUnknown* session, const DataTargetIndex&)
{
    UnknownPtr<IDragSession> drag(session);
    if (!drag)
        return true;
    SharedPtr<KVPresetDragHandler> handler(unknown_cast<KVPresetDragHandler>(drag->getDragHandler()));
    // The session carries no panel handler, for instance because canInsertData ran without a view.
    // The drag is filtered here by the same rules, with an empty label since nothing is shown.
    if (!handler)
    {
        auto filter = SharedPtr<KVPresetTypeFilter>::adopt(
            new KVPresetTypeFilter(getAcceptedTypes(firstDragged(session))));
        handler = SharedPtr<KVPresetDragHandler>::adopt(new KVPresetDragHandler(nullptr));
        handler->dragPreset(*drag.get(), filter.get(), String());
    }
    // The handler's items have passed the filter, so the first is of an accepted kind. With none,
    // nothing is restored and the drop still counts as handled.
    if (UnknownPtr<IPreset> preset{handler->countItems() > 0 ? handler->getItem(0) : nullptr})
        preset->restore(getPresetTarget());
    return true;
}

IView* KVPresetMediator::createView(const CString& name, const Variant& data, const Rect& bounds)
{
    if (name == CString(kDragControlName))
        return UserControl::handOverView(new KVPresetDragControl(*this, bounds));
    return Component::createView(name, data, bounds);
}

IUnknown* KVPresetMediator::getObject(const CString& name)
{
    if (name == CString(kDataTargetName))
        return static_cast<IDataTarget*>(this);
    return Component::getObject(name);
}

// KVPresetMediatorToPresetFilter

tresult KVPresetMediatorToPresetFilter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IConvertFilter, iid, object)
    return Unknown::queryInterface(iid, object);
}

bool KVPresetMediatorToPresetFilter::canConvert(IUnknown* object, const UID& target)
{
    return target == UID(IPreset::iid) && object && unknown_cast<KVPresetMediator>(object);
}

IUnknown* KVPresetMediatorToPresetFilter::convert(IUnknown* object, const UID& target)
{
    KVPresetMediator* mediator = object ? unknown_cast<KVPresetMediator>(object) : nullptr;
    if (!mediator || !(target == UID(IPreset::iid)))
        return nullptr;
    String name;
    mediator->makePresetName(name, false);
    auto preset = makeShared<KVMediatorPreset>(name, mediator->getType());
    // The state is taken now, at conversion, so later changes to the component do not reach the
    // preset. A mediator that serves no component has nothing to store and gives null.
    if (!preset->store(mediator->getPresetTarget()))
        return nullptr;
    // detach gives the reference to the caller; otherwise the preset would be released when this
    // function returns.
    return static_cast<IPreset*>(preset.detach());
}

} // namespace Vantorin::Quillon
