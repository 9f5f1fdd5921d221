/*
 * Shows the presets that fit one preset component and restores the chosen one through it. Focus
 * drives the rest: the focus handler stores the node's preset in focusedPreset, and opening,
 * stepping and the popup restore from there. Each restore records the preset in lastRestored
 * before the owner is called, and stepping and an accepted popup compare the two so as not to
 * restore the same preset twice. The root node lists synchronously and swaps a placeholder item in
 * and out as its last preset goes and its first arrives.
 */
#include "framework/browser/presetnodes/presetbrowser.h"

#include "framework/components/runtimeenvironment.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/text/localstring.h"
#include "framework/module/presets/preset.h"
#include "framework/module/presets/presetcomponent.h"
#include "framework/module/presets/presetmediator.h"
#include "framework/module/presets/presetmetaattributes.h"
#include "platform/base/iparameter.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/themes/itheme.h"
#include "platform/zykgui/themes/ithememanager.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT(PresetBrowserRootNode, PresetContainerNode)
ZYK_DEFINE_CLASS_ABSTRACT(PresetBrowser, Browser)

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("PresetBrowser")
LocalString kPlaceholderTitle("(no presets)");
ZYK_END_LOCAL_STRINGS

ZYK_BEGIN_LOCAL_STRINGS("Presets")
LocalString kPresetsTitle("Presets");
ZYK_END_LOCAL_STRINGS

constexpr const char* kCommandCategory = "Presets";

// Fails on a missing, unreadable or default id. A root without an id keeps the default value in
// classID, so accepting that value from a preset would make the two match.
bool parseClassID(IAttributes& metaInfo, UID& classID)
{
    const String text = PresetMetaAttributes(metaInfo).getString(PresetMetaAttributes::kClassIDKey);
    return !text.isEmpty() && classID.fromString(text) && !(classID == UID());
}

// The placeholder: a plain item that stands for no preset.
bool isPlaceholder(const BrowserNode& node)
{
    // The title alone is not enough, since a preset could carry the same name; the class check
    // rules that out.
    return !dynamic_cast<const PresetNode*>(&node) &&
           node.getTitle().compare(PresetBrowserRootNode::getPlaceholderTitle(), false) == 0;
}

bool isPresetLeaf(BrowserNode& node)
{
    return !node.isFolder();
}

} // namespace

//------------------------------------------------------------------------------------------------
// PresetBrowserRootNode
//------------------------------------------------------------------------------------------------

PresetBrowserRootNode::PresetBrowserRootNode(IAttributes* metaInfo, const String& title)
    : PresetContainerNode(metaInfo, title)
{
    // Stepping and revealing look for nodes at once: the list cannot wait for the worker.
    setSynchronous(true);
    // Only one of the two criteria is filled: the category stays empty when the target has a class
    // id.
    if (metaInfo && !parseClassID(*metaInfo, classID))
        category = PresetMetaAttributes(*metaInfo).getClassCategory();
}

String PresetBrowserRootNode::getPlaceholderTitle()
{
    return kPlaceholderTitle.getText();
}

bool PresetBrowserRootNode::acceptsPreset(IAttributes& metaInfo) const
{
    UID presetClass;
    if (parseClassID(metaInfo, presetClass))
        return presetClass == classID;
    return PresetMetaAttributes(metaInfo).getClassCategory().compare(category, false) == 0;
}

void PresetBrowserRootNode::buildChildren()
{
    PresetContainerNode::buildChildren();
    // The base class has listed everything by now because loading is synchronous, so no children
    // means no presets, not a list still to come.
    if (children.isEmpty())
        addNode(new BrowserNode(getPlaceholderTitle()));
}

void PresetBrowserRootNode::onPresetAdded(IPreset& preset)
{
    PresetContainerNode::onPresetAdded(preset);
    // The placeholder stands alone, so the first arrival takes the count from 1 to 2; other counts
    // need no removal. Two real presets also make 2, and then the loop finds nothing.
    if (children.count() != 2)
        return;
    for (Object* child : children)
        if (isPlaceholder(*static_cast<BrowserNode*>(child)))
        {
            removeChildNode(*this, static_cast<BrowserNode*>(child), getBrowser());
            break;
        }
}

void PresetBrowserRootNode::onPresetRemoved(IPreset& preset)
{
    // Taken before the removal: a list that was empty already, or still shows the placeholder,
    // gets no second one.
    const bool had = !children.isEmpty();
    PresetContainerNode::onPresetRemoved(preset);
    if (had && children.isEmpty() && isBuilt())
        insertChildNode(*this, new BrowserNode(getPlaceholderTitle()), getBrowser());
}

//------------------------------------------------------------------------------------------------
// PresetBrowser
//------------------------------------------------------------------------------------------------

PresetBrowser::PresetBrowser(PresetComponent* owner) : Browser(String(kObjectName)), owner(owner)
{
    setOptions((getOptions() & ~kShowListView) | kShowLeavesInTree);
    setTreeStyle(kTreeStyle);
    getParams().addString(CString("presetName"), kPresetNameTag);
    getParams().addString(CString("className"), kClassNameTag);
    getParams().addString(CString("creator"), kCreatorTag);

    // Stays empty without an owner or mediator; the root then has neither class id nor category to
    // go by.
    Attributes metaInfo;
    if (owner && owner->getMediator())
        owner->getMediator()->getPresetMetaInfo(metaInfo);
    container = new PresetBrowserRootNode(&metaInfo, kPresetsTitle.getText());
    addToRoot(container);
    setRootNode(getRootNode(), false, false);

    if (owner)
    {
        // The owner's reference: the browser lives as long as the component that offers it.
        retain();
        owner->addChild(this);
        owner->addObject(CString(kObjectName), static_cast<IObject*>(this));
    }
}

PresetBrowser::~PresetBrowser()
{
    focusedPreset = {};
    lastRestored = {};
}

void PresetBrowser::updateParameters()
{
    // Stands in for missing meta info, so that a focus without a preset clears all three
    // parameters instead of leaving the old values.
    Attributes none;
    IAttributes* meta = focusedPreset ? focusedPreset->getMetaInfo() : nullptr;
    PresetMetaAttributes info(meta ? *meta : static_cast<IAttributes&>(none));
    const String name = focusedPreset ? focusedPreset->getName() : String();
    getParameterByTag(kPresetNameTag)->setValue(Variant::held(name), false);
    getParameterByTag(kClassNameTag)->setValue(Variant::held(info.getClassName()), false);
    getParameterByTag(kCreatorTag)->setValue(Variant::held(info.getCreator()), false);
}

void PresetBrowser::onFocusNodeChanged(BrowserNode* node)
{
    auto* presetNode = dynamic_cast<PresetNode*>(node);
    // Folders, the placeholder and no node at all clear the preset. It is set before the base
    // class runs, so code reached from there already sees the new preset and parameters.
    focusedPreset =
        SharedPtr<IPreset>(presetNode && !presetNode->isFolder() ? presetNode->getPreset() : nullptr);
    updateParameters();
    Browser::onFocusNodeChanged(node);
}

void PresetBrowser::restore(IPreset* preset)
{
    if (!preset)
        return;
    // Remembered also when the target refuses it, so that stepping moves on.
    lastRestored = SharedPtr<IPreset>(preset);
    if (owner)
        owner->restorePreset(preset);
}

bool PresetBrowser::openNode(BrowserNode* node)
{
    auto* presetNode = dynamic_cast<PresetNode*>(node);
    if (!presetNode || presetNode->isFolder())
        return Browser::openNode(node);
    // Focusing runs onFocusNodeChanged, which sets focusedPreset; only then can it be restored.
    // Unlike a step, opening restores the preset even if it was the last one restored.
    setFocusNode(node, true);
    restore(focusedPreset.get());
    return true;
}

PresetNode* PresetBrowser::findCurrentPresetNode()
{
    // The lookup also expands the tree down to the container, so that its nodes exist before the
    // search.
    if (!findNode(CString(kContainerPath), true) || !owner || owner->getUrl().isEmpty())
        return nullptr;
    Attributes metaInfo;
    if (owner->getMediator())
        owner->getMediator()->getPresetMetaInfo(metaInfo);
    // Goes by the folder the url lies in first; a preset not found there is then sought by url
    // through the whole container.
    if (PresetNode* node = findPresetNode(*container, owner->getUrl(), &metaInfo, true))
        return node;
    return findNodeOfUrl(owner->getUrl(), *container);
}

void PresetBrowser::revealCurrentPreset()
{
    if (PresetNode* node = findCurrentPresetNode())
        setFocusNode(node, true);
}

void PresetBrowser::step(int32 delta)
{
    BrowserNode* containerNode = findNode(CString(kContainerPath), true);
    if (!containerNode)
        return;
    BrowserNode* start = findCurrentPresetNode();
    // Without a current preset of the owner (none restored yet, or the target refused it) the
    // step goes on from the focused preset.
    if (!start && focusedPreset)
        start = findNodeOfPreset(*focusedPreset, *container);
    if (!start)
        start = containerNode;
    // The neighbour may be missing or a leaf that is no preset; the cast turns both into no step.
    BrowserNode* next = findNeighbourNode(start, delta, isPresetLeaf);
    if (!dynamic_cast<PresetNode*>(next))
        return;
    setFocusNode(next, true);
    // Focusing has just replaced focusedPreset, so this compares the new choice with the last one.
    if (focusedPreset && focusedPreset.get() != lastRestored.get())
        restore(focusedPreset.get());
}

tresult PresetBrowser::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_PART(IPopupSelectorClient, &popup, iid, object)
    return Browser::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------------
// PresetBrowser::Popup
//------------------------------------------------------------------------------------------------

PresetBrowser::Popup::Popup(PresetBrowser& browser)
    : PopupSelectorPart(*static_cast<IObject*>(&browser)), browser(browser)
{
}

IView* PresetBrowser::Popup::createPopupView(const Rect&)
{
    browser.setTreeStyle(browser.getTreeStyle() | kPopupTreeStyle);
    // Whatever was restored before the popup, its first choice is restored.
    browser.lastRestored = {};
    IUnknown* controller = browser.owner ? static_cast<IObject*>(browser.owner) : nullptr;
    ITheme* theme = RuntimeEnvironment::instance().getTheme();
    IView* view = theme ? theme->createView(kPopupForm, controller) : nullptr;
    // The current theme is asked only if the module's theme gave no view and is a different theme,
    // so the same lookup is not made twice.
    ITheme* fallback = GetThemeManager().getCurrentTheme();
    if (!view && fallback && fallback != theme)
        view = fallback->createView(kPopupForm, controller);
    if (view)
        setOpen(true);
    return view;
}

void PresetBrowser::Popup::onPopupOpened()
{
    PopupSelectorPart::onPopupOpened();
    browser.revealCurrentPreset();
}

int32 PresetBrowser::Popup::onPopupKey(const KeyEvent& event)
{
    if (event.type == KeyEvent::kKeyDown && event.key == KeyEvent::kKeyReturn &&
        !(event.modifiers & kCommandKey))
    {
        // Marks the preset as restored last, so closing with accept afterwards does not restore it
        // again: Return on A sets lastRestored to A, and onPopupResult finds both equal.
        browser.restore(browser.focusedPreset.get());
        return kKeyConsumed;
    }
    return PopupSelectorPart::onPopupKey(event);
}

void PresetBrowser::Popup::onPopupResult(int32 result)
{
    if (result == kCloseAccepted && browser.focusedPreset &&
        browser.focusedPreset.get() != browser.lastRestored.get())
        browser.restore(browser.focusedPreset.get());
}

bool PresetBrowser::Popup::onPopupWheel(const WheelEvent& event)
{
    // One event is one step, whatever the size of the delta: -3 gives 1 (next), 3 gives -1
    // (previous).
    browser.step(event.delta < 0 ? 1 : -1);
    return true;
}

bool PresetBrowser::checkCommandCategory(const CommandMsg& message)
{
    return message.category == CString(kCommandCategory) || Browser::checkCommandCategory(message);
}

bool PresetBrowser::interpretCommand(const CommandMsg& message)
{
    if (message.category == CString(kCommandCategory) &&
        (message.name == CString("Next") || message.name == CString("Previous")))
    {
        if (!message.checkOnly())
            step(message.name == CString("Next") ? 1 : -1);
        return true;
    }
    return Browser::interpretCommand(message);
}

} // namespace Zyk
