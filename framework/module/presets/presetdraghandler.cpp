/*
 * Decides which dragged items count as presets and turns a drop into a restore. While dragPreset
 * has a filter in force, prepareItem passes each item to resolvePreset, which converts it, tests
 * it, tries other file handlers if it is refused, and gathers a label and a sprite row. attach
 * gives the session either a handler that took something or one that refuses. After the drop,
 * afterDrop hands the taken presets to the component. The two filters also work on their own as
 * object filters.
 */
#include "framework/module/presets/presetdraghandler.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/containers/unknownlist.h"
#include "framework/core/files/url.h"
#include "framework/module/pluginclass.h"
#include "framework/module/presets/preset.h"
#include "framework/module/presets/presetcomponent.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetmediator.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/zyksystem/iclassfactory.h"
#include "platform/zyksystem/ipluginmanager.h"
#include "platform/zyksystem/zyksystem.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT(PresetDragHandler, DragHandler)

namespace
{

SharedPtr<IPreset> toPreset(IUnknown* item, IPresetManager& manager)
{
    // An item that already is a preset gets a reference added, while convertToPreset hands over a
    // reference that is adopted. Swapping the two would release one too often or leak the other.
    if (UnknownPtr<IPreset> preset{item})
        return SharedPtr<IPreset>(preset.get());
    return SharedPtr<IPreset>::adopt(manager.convertToPreset(item));
}

} // namespace

// PresetClassFilter

PresetClassFilter::PresetClassFilter(PresetComponent& component)
{
    // Without a mediator, or when it gives no meta information, classID stays zero, and accept
    // then refuses every preset.
    if (IPresetMediator* mediator = component.getMediator())
    {
        auto metaInfo = SharedPtr<Attributes>::adopt(new Attributes);
        if (mediator->getPresetMetaInfo(*metaInfo))
            classID = readClassID(metaInfo.get());
    }
}

tresult PresetClassFilter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IObjectFilter, iid, object)
    return Unknown::queryInterface(iid, object);
}

UID PresetClassFilter::readClassID(IAttributes* metaInfo)
{
    UID classID;
    // On failure a new zero UID is returned instead of classID, so nothing that fromString may
    // have left in it gets out.
    if (!metaInfo ||
        !classID.fromString(PresetMetaAttributes(*metaInfo).getString(PresetMetaAttributes::kClassIDKey)))
        return UID();
    return classID;
}

bool PresetClassFilter::accept(IUnknown* object)
{
    UnknownPtr<IPreset> preset{object};
    if (!preset || !preset->getMetaInfo())
        return false;
    const UID presetClass = readClassID(preset->getMetaInfo());
    // The zero test is needed because two zero IDs are equal: a filter without a class would
    // otherwise accept each preset that names no class.
    return presetClass != UID() && presetClass == classID;
}

// PresetFileTypeFilter

tresult PresetFileTypeFilter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IObjectFilter, iid, object)
    return FileTypeFilter::queryInterface(iid, object);
}

bool PresetFileTypeFilter::accept(IUnknown* object)
{
    Url url;
    // An item that is a preset is decided here for good: one without a url is refused and is not
    // tried as a mediator.
    if (UnknownPtr<IPreset> preset{object})
        return preset->getUrl(url) && matches(&url);
    UnknownPtr<IPresetMediator> mediator{object};
    if (!mediator)
        return false;
    // A file of the type the mediator's presets are written as.
    url.setPath(String("preset"), IUrl::kFile);
    // No file is opened or created; the url exists so that matches can compare the type the
    // mediator's handler writes.
    url.setFileType(PresetFileRegistry::getHandlerForMediator(mediator.get()).getFileType(), false);
    return matches(&url);
}

// PresetDragHandler

PresetDragHandler::PresetDragHandler(IView* view) : DragHandler(view)
{
    sprite.setView(view);
}

bool PresetDragHandler::dragPreset(IDragSession& session, IObjectFilter* newFilter, const String& helpText)
{
    if (!helpText.isEmpty())
    {
        // The header takes the first place in labels, so a help text and two presets give three
        // labels.
        labels.push_back(helpText);
        sprite.addHeader(helpText, 0);
    }
    // The filter is set before prepare because prepareItem and resolvePreset read it, and cleared
    // afterwards because no reference is held: attach lets go of its filter when it returns.
    filter = newFilter;
    const bool taken = prepare(session);
    filter = nullptr;
    return taken;
}

SharedPtr<IUnknown> PresetDragHandler::prepareItem(IUnknown* item, IDragSession& session)
{
    // The preset replaces the dragged item in what the handler keeps, so a drop later delivers the
    // converted or reopened preset, not the raw item.
    if (SharedPtr<IPreset> preset = resolvePreset(item))
        return SharedPtr<IUnknown>(static_cast<IUnknown*>(preset.get()));
    // What is not a preset is only taken when no filter asks for presets.
    return filter ? nullptr : DragHandler::prepareItem(item, session);
}

SharedPtr<IPreset> PresetDragHandler::resolvePreset(IUnknown* item)
{
    IPresetManager& manager = getPresetManager();
    SharedPtr<IPreset> preset = toPreset(item, manager);
    if (!preset)
        return nullptr;
    // The refused preset is replaced by whatever reopenAccepted finds. A null result drops the
    // item before any label or sprite row is made for it.
    if (filter && !filter->accept(preset.get()))
        preset = reopenAccepted(*preset, *filter, getPresetFileRegistry());
    if (!preset)
        return nullptr;
    PlugInClass description;
    // A preset whose class can't be described is still taken; its row has no icon and its label is
    // the plain preset name.
    const bool described = describeClass(description, preset->getMetaInfo());
    labels.push_back(makeLabel(*preset, showsClassName()));
    sprite.addItem(described ? description.getIcon(true) : nullptr, labels.back(), 1);
    return preset;
}

void PresetDragHandler::finishPrepare()
{
    sprite.createDragSprite(*this, 0);
}

SharedPtr<IPreset> PresetDragHandler::reopenAccepted(IPreset& preset, IObjectFilter& filter,
                                                     IPresetFileRegistry& registry)
{
    Url url;
    if (!preset.getUrl(url))
        return nullptr;
    // The first handler (the default one, or the one that best reads this file type) is the
    // one that made the refused preset; another handler of the same file type may read the file
    // as a preset of another class (a collection's part rather than the whole, for one), so
    // the search starts with the second.
    for (int32 i = 1; i < registry.countHandlers(); ++i)
    {
        IPresetFileHandler* handler = registry.getHandler(i);
        // Handlers of another file type are skipped without opening the file. With three
        // registered handlers, indexes 1 and 2 are looked at, and the first accepted preset wins.
        if (!handler || !(handler->getFileType() == url.getFileType()))
            continue;
        // openPreset's reference is adopted, so a preset the filter refuses again is released
        // before the next handler is tried.
        auto reopened = SharedPtr<IPreset>::adopt(handler->openPreset(url, nullptr));
        if (reopened && filter.accept(reopened.get()))
            return reopened;
    }
    return nullptr;
}

String PresetDragHandler::makeLabel(IPreset& preset, bool withClassName)
{
    PlugInClass description;
    if (!describeClass(description, preset.getMetaInfo()))
        return preset.getName();
    return makeLabel(withClassName ? description.getName() : String(), preset.getName());
}

String PresetDragHandler::makeLabel(const String& className, const String& name)
{
    String label = className;
    // "Reverb" with "Hall" gives "Reverb: Hall", "Reverb" with "Reverb" stays "Reverb", and an
    // empty class name with "Hall" gives "Hall" without the separator.
    if (!name.isEmpty() && name.compare(label, false) != 0)
    {
        if (!label.isEmpty())
            label.append(String(": "));
        label.append(name);
    }
    return label;
}

bool PresetDragHandler::describeClass(PlugInClass& description, IAttributes* metaInfo)
{
    if (!metaInfo)
        return false;
    const UID classID = PresetClassFilter::readClassID(metaInfo);
    ClassDesc known;
    // A zero ID is not looked up. For it, or for a class the plug-in manager does not know, the
    // texts stored in the meta information fill the description, so presets of a plug-in that is
    // not installed can still be labeled.
    if (classID == UID() || !GetPlugInManager().findClassDescription(known, classID))
    {
        PresetMetaAttributes meta(*metaInfo);
        known.classID = classID;
        known.name = meta.getClassName();
        known.category = meta.getClassCategory();
        known.subCategory = meta.getString(PresetMetaAttributes::kClassSubCategoryKey);
    }
    description.assign(known);
    return !description.getName().isEmpty();
}

// PresetComponentDropHandler

PresetComponentDropHandler::PresetComponentDropHandler(PresetComponent& component, IView* view)
    : PresetDragHandler(view), component(component)
{
}

bool PresetComponentDropHandler::attach(PresetComponent& component, IDragSession& session, IView* view,
                                        const String& helpText, int32 effect)
{
    auto filter = SharedPtr<PresetClassFilter>::adopt(new PresetClassFilter(component));
    auto handler =
        SharedPtr<PresetComponentDropHandler>::adopt(new PresetComponentDropHandler(component, view));
    // The handler goes to the session only after it has taken at least one preset; until then the
    // session's handler and result are untouched here.
    if (handler->dragPreset(session, filter.get(), helpText))
    {
        session.setDragHandler(handler.get());
        session.setResult(effect);
        return true;
    }
    // The handler that took nothing is given up here, along with any header it had gathered.
    auto refusal = SharedPtr<NullDragHandler>::adopt(new NullDragHandler(view));
    session.setDragHandler(refusal.get());
    session.setResult(IDragSession::kDropNone);
    return false;
}

bool PresetComponentDropHandler::afterDrop(const GUIDragEvent& event)
{
    // A missing session or a result of kDropNone means nothing was dropped, so the component is
    // left alone; the base class still gets the event.
    if (event.session && event.session->getResult() != IDragSession::kDropNone)
    {
        auto taken = SharedPtr<UnknownList>::adopt(new UnknownList);
        for (int32 i = 0; i < countItems(); ++i)
            taken->add(getItem(i), true);
        // The component receives the whole list of presets taken, not just the one it will
        // restore.
        component.insertData(static_cast<IUnknownList*>(taken.get()), event.session, DataTargetIndex());
    }
    return PresetDragHandler::afterDrop(event);
}

} // namespace Zyk
