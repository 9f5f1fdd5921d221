// Preset drag and drop. PresetDragHandler takes the presets a drag carries (anything the
// preset manager converts to a preset), only those an object filter accepts while it prepares;
// a preset the filter refuses may still be taken as another handler reads the same file.
// PresetComponentDropHandler is what a preset component's view gives a drag that enters it:
// only presets of the component's class are taken, and a drop restores the first of them.
// PresetClassFilter accepts the presets of one class, PresetFileTypeFilter the presets and
// mediators whose files are of its types. A handler lives for one drag; main thread.
#pragma once

#include "framework/components/application/iobjectfilter.h"
#include "framework/components/gui/draghandler.h"
#include "framework/core/objects/uid.h"
#include "framework/module/gui/spritebuilder.h"
#include "framework/module/urlfilter.h"
#include "platform/base/unknown.h"
#include "platform/zyktext/string.h"

#include <vector>

namespace Zyk
{

class PlugInClass;
class PresetComponent;
struct IAttributes;
struct IPreset;
struct IPresetFileRegistry;

class PresetClassFilter : public Unknown, public IObjectFilter
{
public:
    // The class of the component's mediator (the zero UID without one).
    explicit PresetClassFilter(PresetComponent& component);
    explicit PresetClassFilter(const UID& classID) : classID(classID) {}

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    const UID& getClassID() const { return classID; }
    // A preset whose meta information names the same class; a preset without meta information
    // or class is refused.
    bool accept(IUnknown* object) override;

    // "Class:ID" of the meta information; the zero UID when absent or not readable.
    static UID readClassID(IAttributes* metaInfo);

private:
    UID classID;
};

class PresetFileTypeFilter : public FileTypeFilter, public IObjectFilter
{
public:
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(FileTypeFilter)

    // A preset by its url; a mediator by the file type its preset file handler writes; nothing
    // else.
    bool accept(IUnknown* object) override;
};

class PresetDragHandler : public DragHandler
{
    ZYK_DECLARE_CLASS(PresetDragHandler, DragHandler)

    explicit PresetDragHandler(IView* view = nullptr);
    Object* clone() const override { return new PresetDragHandler(*this); }

    // Takes the session's presets that the filter (none: every preset) accepts; the help text,
    // when given, heads the drag's labels. True when at least one was taken.
    bool dragPreset(IDragSession& session, IObjectFilter* filter, const String& helpText);
    // The preset the item stands for, as the filter in force accepts it; null for none.
    SharedPtr<IPreset> resolvePreset(IUnknown* item);
    // What the drag shows: the header (when given), then one label per preset taken.
    const std::vector<String>& getLabels() const { return labels; }

    // The same file read again by the registry's handlers for its file type, from the second
    // one on, until the filter accepts what one reads; null when none does.
    static SharedPtr<IPreset> reopenAccepted(IPreset& preset, IObjectFilter& filter,
                                             IPresetFileRegistry& registry);
    // The class name, then ": " and the name when it says more than the class name.
    static String makeLabel(IPreset& preset, bool withClassName);
    static String makeLabel(const String& className, const String& name);
    // The class the meta information names: the plug-in manager's description of the class of
    // its "Class:ID" when it knows that class, else the meta information's own class texts.
    // False when it names no class.
    static bool describeClass(PlugInClass& description, IAttributes* metaInfo);

protected:
    // Labels leave out the class name when false.
    virtual bool showsClassName() { return true; }
    SharedPtr<IUnknown> prepareItem(IUnknown* item, IDragSession& session) override;
    // The drag's picture from the labels (none without a view).
    void finishPrepare() override;

private:
    IObjectFilter* filter = nullptr; // while dragPreset prepares; not counted
    std::vector<String> labels;
    SpriteBuilder sprite;
};

class PresetComponentDropHandler : public PresetDragHandler
{
public:
    // component: outlives the drag (not counted).
    explicit PresetComponentDropHandler(PresetComponent& component, IView* view = nullptr);
    Object* clone() const override { return new PresetComponentDropHandler(*this); }

    // What the component does when a drag enters its view: a handler that took presets of the
    // component's class, its labels headed by the help text, becomes the session's with the drop
    // effect; with none taken the session gets a handler that refuses the drop. True when the
    // presets were taken.
    static bool attach(PresetComponent& component, IDragSession& session, IView* view = nullptr,
                       const String& helpText = String(), int32 effect = IDragSession::kDropMove);

    // A drop that ended with a result hands the presets taken to the component, which restores
    // the first.
    bool afterDrop(const GUIDragEvent& event) override;

private:
    PresetComponent& component;
};

} // namespace Zyk
