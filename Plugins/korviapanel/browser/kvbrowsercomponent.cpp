/*
 * Drives a preset browser with two lists, the presets on disk and the slots on the mixer. The base
 * component maps the current tab, and on the FX tab the effect type, to one preset type; that type
 * picks the file handler, the mixer folder to list and the component that presets are stored from
 * or restored to. Tab, effect type and category changes all run through selectCategory, which
 * updates both lists. The derived component adds the button actions: storing, sending to disk,
 * backup and restore. setup must run first, since it creates the lists, handlers and parameters
 * that the rest relies on.
 */
#include "Plugins/korviapanel/browser/kvbrowsercomponent.h"

#include "Plugins/korviapanel/model/quillondefinitions.h"
#include "Plugins/korviapanel/presets/kvpreset.h"
#include "Plugins/korviapanel/presets/kvpresethandler.h"
#include "Plugins/korviapanel/presets/kvpresetrenamer.h"
#include "Plugins/korviapanel/presets/localpresetlist.h"
#include "Plugins/korviapanel/presets/remotepresetlist.h"
#include "componenttree/client/controlpanel.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/files/remotefileclient.h"
#include "componenttree/files/remotefiletask.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "componenttree/presets/presetitem.h"
#include "framework/components/application/alert.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/atomobserver.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "framework/module/asynccompletionhandler.h"
#include "framework/module/commandregistration.h"
#include "framework/module/presets/presetdraghandler.h"
#include "framework/module/presets/presetfileregistry.h"
#include "framework/module/presets/presetmanager.h"
#include "framework/module/presets/presetmediator.h"
#include "framework/module/presets/storepresetdialog.h"
#include "framework/module/tasks/tasklist.h"
#include "platform/base/iparamtypes.h"
#include "platform/zykgui/commands/commandmsg.h"
#include "platform/zykgui/itemviews/iitemview.h"
#include "platform/zykgui/views/view.h"
#include "platform/zykgui/windows/window.h"
#include "platform/zyktext/variant.h"

#include <filesystem>
#include <string>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVBrowserBaseComponent, Component)
ZYK_DEFINE_CLASS_ABSTRACT(KVBrowserComponent, KVBrowserBaseComponent)

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("Korvia")
const LocalString kAll("All");
// %(1) is replaced by the title of the preset in question.
const LocalString kOverwriteQuestion("Do you want to overwrite the selected preset?\n%(1)");
const LocalString kTransferTitle("Transfering presets...");
const LocalString kRenameTitle("Rename Preset...");
// Shown by storeToSlot when neither the focused row nor the search for an empty slot yields a
// target.
const LocalString kNoEmptySlot("The mixer has no empty slot: focus the slot to store into.");
ZYK_END_LOCAL_STRINGS

constexpr char kBrowserTab[] = "browserTab";
constexpr char kAddPreset[] = "addPreset";
constexpr char kRemovePreset[] = "removePreset";
constexpr char kSendToDisk[] = "sendToDisk";
constexpr char kCreateBackup[] = "createBackup";
constexpr char kRestoreBackup[] = "restoreBackup";
constexpr char kStoreToSlot[] = "storeToSlot";
constexpr char kFxType[] = "fxtype";
constexpr char kPresetCategory[] = "presetcategory";
constexpr char kLastLoadedSceneName[] = "lastLoadedSceneName";
constexpr char kLastLoadedSceneTitle[] = "lastLoadedSceneTitle";
constexpr char kCategoryList[] = "PresetCategoryList";
constexpr char kProductFolder[] = "Korvia NX";
// Marks an unused slot. It is searched for within a slot's name, not compared with the whole of
// it, because other text can stand before it.
constexpr char kEmptyLocation[] = "* Empty Location *";

// These objects register the commands when they are constructed, at static initialisation, so they
// need no call from setup.
const CommandRegistration kPreviousCommand(KVBrowserBaseComponent::kCommandCategory,
                                           KVBrowserBaseComponent::kPreviousPreset);
const CommandRegistration kNextCommand(KVBrowserBaseComponent::kCommandCategory,
                                       KVBrowserBaseComponent::kNextPreset);
const CommandRegistration kLoadCommand(KVBrowserBaseComponent::kCommandCategory,
                                       KVBrowserBaseComponent::kLoadPreset);
const CommandRegistration kRenameCommand(KVBrowserBaseComponent::kCommandCategory,
                                         KVBrowserBaseComponent::kRenamePreset);

Component* componentOf(IObjectNode* node)
{
    return unknown_cast<Component>(node);
}

// A null parent answers null, so a lookup can start from a component that may be missing without a
// check of its own.
Component* childOf(Component* parent, const char* name)
{
    return parent ? componentOf(parent->findChild(String(name))) : nullptr;
}

std::string utf8(const String& text)
{
    return text.toUtf8();
}

String nativePathOf(const Url& url)
{
    String path;
    url.getNativePath(path);
    return path;
}

} // namespace

// ---- KVBrowserBaseComponent ----

KVBrowserBaseComponent::KVBrowserBaseComponent()
    : Component(String(kName)), presetAtom(PresetManager::kSignalAtom)
{
    // Only connects the observer; setup enables the atom once there are lists and handlers to act
    // on its signals.
    presetAtom.setObserver(static_cast<IObserver*>(this));
}

KVBrowserBaseComponent::~KVBrowserBaseComponent()
{
    stopObserving();
}

// The remote list is reference counted and can outlive this component. Without removing the
// observer it would go on signalling a destroyed object.
void KVBrowserBaseComponent::stopObserving()
{
    if (remoteList)
        remoteList->removeObserver(static_cast<IObserver*>(this));
    presetAtom.enable(false);
}

// The cast lets const getters such as getTab use the lookup; the parameter itself stays
// changeable.
IParameter* KVBrowserBaseComponent::own(const char* name) const
{
    return const_cast<KVBrowserBaseComponent*>(this)->findParameter(name);
}

// If the parameter does not exist yet, the answer is the integer reading of a default Variant.
int32 KVBrowserBaseComponent::intOf(const char* name) const
{
    Variant value;
    if (IParameter* parameter = own(name))
        parameter->getValue(value);
    return value.asInt();
}

// Must run before the first selectCategory, which reads and writes these parameters. The category
// list begins with "All" at index 0, so an index above 0 means a real category; selectCategory
// relies on that.
void KVBrowserBaseComponent::addParameters()
{
    ParamContainer& params = getParams();
    params.addInteger(0, kTabCount - 1, kBrowserTab, kBrowserTabTag);
    params.addParam(kAddPreset, kAddPresetTag);
    params.addParam(kRemovePreset, kRemovePresetTag);
    params.addParam(kSendToDisk, kSendToDiskTag);
    params.addParam(kCreateBackup, kCreateBackupTag);
    params.addParam(kRestoreBackup, kRestoreBackupTag);
    params.addInteger(0, 1, kFxType, kFxTypeTag);
    if (UnknownPtr<IListParam> categories{params.addList(kPresetCategory, kPresetCategoryTag)})
    {
        categories->appendString(kAll.getText(), -1);
        for (const std::string& text : getQuillonStringList(kCategoryList))
            categories->appendString(String::fromUTF8(text.c_str(), int32(text.size())), -1);
    }
    params.addString(kLastLoadedSceneName, kLastLoadedSceneNameTag);
    params.addString(kLastLoadedSceneTitle, kLastLoadedSceneTitleTag);
    params.addCommand(kCommandCategory, kPreviousPreset, "previousPreset", 0);
    params.addCommand(kCommandCategory, kNextPreset, "nextPreset", 0);
    params.addCommand(kCommandCategory, kLoadPreset, "loadPreset", 0);
}

// The order matters: the lists come first, then the handlers, then the parameters, because
// selectCategory at the end needs all three. The preset atom is enabled last, so a preset created
// meanwhile cannot reach a half-built browser.
void KVBrowserBaseComponent::setup(QX::ControlPanel* panel)
{
    mixer = panel;
    localList = makeShared<LocalPresetList>();
    remoteList = makeShared<RemotePresetList>();
    remoteList->setMixer(mixer);
    remoteList->addObserver(static_cast<IObserver*>(this));
    addObject("localList", static_cast<IObject*>(localList.get()));
    addObject("remoteList", static_cast<IObject*>(remoteList.get()));
    auto fileTypes = SharedPtr<PresetFileTypeFilter>::adopt(new PresetFileTypeFilter);
    localList->setFileTypes(fileTypes.get());

    // One entry for each listed type, with the type as index. An entry stays null if no handler of
    // the expected class is registered, so users of the vector have to check for null.
    handlers.assign(KVPresetType::kListedCount, nullptr);
    IPresetFileRegistry& registry = getPresetFileRegistry();
    for (int32 type = 0; type < KVPresetType::kListedCount; ++type)
    {
        auto* handler =
            dynamic_cast<KVPresetHandler*>(registry.findHandlerForFileType(getPresetType(type).fileType));
        if (!handler)
            continue;
        handler->setProductFolder(String(kProductFolder));
        // Constructed, not adopted: the registry keeps its own reference to the handler, and this
        // one is added to it.
        handlers[std::size_t(type)] = SharedPtr<KVPresetHandler>(handler);
        fileTypes->addFileType(handler->getFileType());
        Url folder;
        if (handler->getWriteLocation(folder, nullptr))
        {
            // The overload with an error code does not throw. A folder that cannot be created is
            // ignored here, and setup goes on with the other types.
            std::error_code ignored;
            std::filesystem::create_directories(utf8(nativePathOf(folder)), ignored);
        }
    }
    addParameters();
    selectCategory(kSceneTab);
    presetAtom.enable(true);
}

// A type outside the vector answers null, and so does any type before setup has filled it.
IPresetFileHandler* KVBrowserBaseComponent::getHandler(int32 type)
{
    if (type < 0 || std::size_t(type) >= handlers.size())
        return nullptr;
    return handlers[std::size_t(type)].get();
}

// Only channel and FX presets have an inspector; for other types the answer is null.
Component* KVBrowserBaseComponent::getInspector(int32 type)
{
    if (!mixer)
        return nullptr;
    if (type == KVPresetType::kChannel)
        return childOf(mixer, "ChannelInspector");
    if (type == KVPresetType::kFX)
        return childOf(mixer, "ChannelInspectorFx");
    return nullptr;
}

// Finds the component whose state a preset of this type stores or restores. Null means there is no
// such component now, for example when no channel has the focus.
Component* KVBrowserBaseComponent::getTarget(int32 type)
{
    if (!mixer)
        return nullptr;
    switch (type)
    {
    case KVPresetType::kScene:
        return mixer;
    case KVPresetType::kChannel:
    case KVPresetType::kFX:
        if (auto* inspector = unknown_cast<QX::ChannelInspector>(static_cast<IObject*>(getInspector(type))))
            return inspector->getFocusChannel();
        return nullptr;
    case KVPresetType::kGEQ:
    {
        // The "selected" parameter of the container holds the index of a child. It is checked
        // against the child count, so a stale or negative index answers null: with 8 children, 0
        // to 7 are accepted.
        Component* container = childOf(mixer, "geq");
        IParameter* selected = container ? container->findParameter("selected") : nullptr;
        if (!selected)
            return nullptr;
        Variant index;
        selected->getValue(index);
        const int32 at = index.asInt();
        return at >= 0 && at < container->countChildren() ? componentOf(container->getChild(at)) : nullptr;
    }
    case KVPresetType::kReverb:
    case KVPresetType::kDelay:
    {
        // Reverb and delay presets share one path: the channel focused in the FX inspector gives a
        // name, and the child of "fx" with that name is the target. The two sides are linked by
        // name alone.
        auto* inspector =
            unknown_cast<QX::ChannelInspector>(static_cast<IObject*>(getInspector(KVPresetType::kFX)));
        QX::ChannelComponent* channel = inspector ? inspector->getFocusChannel() : nullptr;
        return channel
                   ? componentOf(childOf(mixer, "fx") ? childOf(mixer, "fx")->findChild(channel->getName())
                                                      : nullptr)
                   : nullptr;
    }
    default:
        return nullptr;
    }
}

// Chooses the list that a command such as renaming applies to. The remote list wins only if its
// view has the focus in its window. Otherwise the local list is taken if it has a view, and the
// remote list only after that.
ListViewModel* KVBrowserBaseComponent::getActiveList()
{
    auto viewOf = [](ListViewModel* list) -> View*
    {
        UnknownPtr<IView> view(list ? list->getItemView() : nullptr);
        return view ? View::fromIView(view.get()) : nullptr;
    };
    if (View* remote = viewOf(remoteList.get()))
        if (Window* window = remote->getWindow(); window && window->getFocusView() == remote)
            return remoteList.get();
    if (localList && localList->getItemView())
        return localList.get();
    if (remoteList && remoteList->getItemView())
        return remoteList.get();
    return nullptr;
}

void KVBrowserBaseComponent::reloadRemoteList()
{
    if (remoteList)
        remoteList->reload();
}

int32 KVBrowserBaseComponent::getTab() const
{
    return intOf(kBrowserTab);
}

// Tabs other than FX use their own number as the preset type, so the tab and type constants have
// to stay aligned. On the FX tab fxtype is added to kReverb: 0 gives kReverb, 1 the type after it.
int32 KVBrowserBaseComponent::getEffectiveType() const
{
    const int32 tab = getTab();
    return tab == kFXTab ? KVPresetType::kReverb + intOf(kFxType) : tab;
}

// Types not listed, such as kBackup, answer "?" and not a folder key.
String KVBrowserBaseComponent::getPresetTypeKey() const
{
    switch (getEffectiveType())
    {
    case KVPresetType::kScene:
    case KVPresetType::kChannel:
    case KVPresetType::kGEQ:
    case KVPresetType::kReverb:
    case KVPresetType::kDelay:
        return getPresetType(getEffectiveType()).key;
    default:
        return String("?");
    }
}

// Brings both lists in line with a tab. The tab is passed in and written to the parameter near the
// end, so a caller may switch tabs without setting browserTab first. The effect type and the
// category, however, are read from their parameters and must be set before the call.
void KVBrowserBaseComponent::selectCategory(int32 tab)
{
    if (!localList || !remoteList)
        return;
    const int32 type = tab == kFXTab ? KVPresetType::kReverb + intOf(kFxType) : tab;
    auto* handler = dynamic_cast<KVPresetHandler*>(getHandler(type));
    // The local list is rebuilt only if the handler changes. A caller that knows of new files for
    // the same handler has to rebuild it itself, as onPresetCreated does.
    if (handler != localList->getHandler())
    {
        localList->setHandler(handler);
        localList->rebuild();
    }
    String category;
    // Only channel presets are filtered by category. On other tabs, or with "All" at index 0, the
    // category stays empty.
    if (tab == kChannelTab && intOf(kPresetCategory) > 0)
        if (IParameter* categories = own(kPresetCategory))
            categories->getString(category);
    // Backups have no folder on the mixer, so their key is empty.
    const String key = type == KVPresetType::kBackup ? String() : getPresetType(type).key;
    // The same kind again lists anew a list left empty (its listing failed or was cut off by
    // the connection): the user asked to see the slots.
    const bool leftEmpty = !remoteList->isLoading() && remoteList->countItems() == 0;
    if (key != remoteList->getFolder() || category != remoteList->getCategory() || leftEmpty)
    {
        remoteList->setFolder(key);
        remoteList->setCategory(category);
        remoteList->reload();
    }
    if (IParameter* browserTab = own(kBrowserTab))
        browserTab->setValue(Variant(tab), false);
    // Sent after browserTab is written, so an observer that now asks for "isBackupTab" gets the
    // answer for the new tab.
    Message changed("propertyChanged");
    signal(changed);
}

bool KVBrowserBaseComponent::getProperty(Variant& value, const CString& name)
{
    if (name == "isBackupTab")
    {
        value = Variant(int32(getTab() == kBackupTab ? 1 : 0));
        return true;
    }
    if (name == "hasContent")
    {
        value = Variant(int32(1));
        return true;
    }
    return Component::getProperty(value, name);
}

// Button parameters match none of these names and go on to Component. An effect type or category
// change selects the current tab again, which picks up the new value.
bool KVBrowserBaseComponent::paramChanged(IParameter* parameter)
{
    if (!parameter)
        return false;
    const CString& name = parameter->getName();
    if (name == kBrowserTab)
        selectCategory(intOf(kBrowserTab));
    else if (name == kFxType || name == kPresetCategory)
        selectCategory(getTab());
    else if (name == kLastLoadedSceneName)
        refreshSceneAndList();
    else
        return Component::paramChanged(parameter);
    return true;
}

// Hands the name of the last loaded scene to the remote list as its active name. For types other
// than scenes the name stays empty, which clears an earlier one.
void KVBrowserBaseComponent::refreshSceneAndList()
{
    if (!remoteList)
        return;
    String name;
    if (getEffectiveType() == KVPresetType::kScene)
        if (IParameter* scene = own(kLastLoadedSceneName))
            scene->getString(name);
    remoteList->setActiveName(name);
    remoteList->reload();
}

// The focus message counts only if it comes from the remote list itself, whereas a created preset
// is accepted from any subject. The argument count is checked before the first argument is read.
// Every message still goes on to Component.
void KVBrowserBaseComponent::notify(ISubject* subject, IMessage& message)
{
    if (remoteList && subject == static_cast<ISubject*>(remoteList.get()) &&
        message.getID() == RemotePresetList::kFocusChanged)
        onRemoteFocusChanged();
    else if (message.getID() == PresetManager::kPresetCreated && message.getArgCount() > 0)
        onPresetCreated(message.getArg(0).getObject());
    Component::notify(subject, message);
}

// Shows a newly created preset: finds the handler for its location, switches to the matching tab
// if needed and focuses its row. A preset that belongs to none of this browser's handlers is
// ignored.
void KVBrowserBaseComponent::onPresetCreated(IUnknown* created)
{
    UnknownPtr<IPreset> preset(created);
    Url location;
    if (!preset || !preset->getUrl(location) || !localList)
        return;
    IPresetFileHandler* handler = getPresetFileRegistry().findHandlerForUrl(location);
    for (std::size_t i = 0; handler && i < handlers.size(); ++i)
    {
        if (handlers[i].get() != handler)
            continue;
        // If the list already shows this kind, selectCategory would see the same handler and skip
        // the rebuild, so it is done directly.
        if (localList->getHandler() == handlers[i].get())
            localList->rebuild();
        else if (int32(i) >= KVPresetType::kReverb)
        {
            // An effect preset: the FX tab with its reverb or delay.
            if (IParameter* fxType = own(kFxType))
                fxType->setValue(Variant(int32(i) - KVPresetType::kReverb), false);
            // fxtype has to be set by now, because selectCategory derives the type from it. For
            // the type after kReverb, the difference stored above is 1.
            selectCategory(kFXTab);
        }
        else
            selectCategory(int32(i));
        // The rows may be new after the rebuild, so the preset is found again by its location and
        // not by its pointer. Without an item view there is nothing to focus.
        for (int32 row = 0; row < localList->countItems(); ++row)
            if (KVPreset* listed = presetOf(localList->getItemAt(row));
                listed && listed->getLocation().isEqualUrl(location, false) && localList->getItemView())
                localList->getItemView()->setFocusItem(ItemIndex::fromRow(row), true);
        return;
    }
}

// A null row, or a row that is not a preset item, answers null; callers can pass the result of
// getFocusItem directly.
KVPreset* KVBrowserBaseComponent::presetOf(ListViewItem* row)
{
    auto* item = dynamic_cast<QX::PresetItem*>(row);
    return item ? unknown_cast<KVPreset>(item->getPreset()) : nullptr;
}

// Rows that hold no preset are left out, so the result can be shorter than the selection. The
// pointers carry no reference: they must not be used after the list has been rebuilt or reloaded
// unless the caller holds them.
std::vector<KVPreset*> KVBrowserBaseComponent::selectedPresets(ListViewModel& list)
{
    std::vector<KVPreset*> presets;
    IItemView* view = list.getItemView();
    ItemIndex index;
    for (int32 n = 0; view && view->getSelectedItem(index, n); ++n)
        if (KVPreset* preset = presetOf(list.resolveItem(index)))
            presets.push_back(preset);
    return presets;
}

// Moves the focus in the remote list without wrapping round. With 3 rows and the focus on row 2, a
// step of 1 gives 3 and is refused. Without a focused row, a step forward starts at row 0 and a
// step back gives -1, which is refused.
bool KVBrowserBaseComponent::stepPreset(int32 delta)
{
    IItemView* view = remoteList ? remoteList->getItemView() : nullptr;
    if (!view)
        return false;
    ListViewItem* focused = remoteList->getFocusItem();
    const int32 at = focused ? remoteList->getIndex(focused) + delta : (delta > 0 ? 0 : -1);
    if (at < 0 || at >= remoteList->countItems())
        return false;
    view->setFocusItem(ItemIndex::fromRow(at), true);
    return true;
}

// Loads the focused slot of the remote list, even if the local list has the focus. A missing
// target does not stop it: restore is then called with null.
bool KVBrowserBaseComponent::loadPreset()
{
    KVPreset* preset = remoteList ? presetOf(remoteList->getFocusItem()) : nullptr;
    if (!preset)
        return false;
    Component* target = getTarget(getEffectiveType());
    return preset->restore(target ? static_cast<IObject*>(target) : nullptr);
}

bool KVBrowserBaseComponent::renamePreset()
{
    ListViewModel* list = getActiveList();
    KVPreset* preset = list ? presetOf(list->getFocusItem()) : nullptr;
    if (!preset)
        return false;
    // A slot is renamed on the mixer, which takes the client ID; without a mixer the ID passed is
    // 0. A preset on disk needs only its list.
    if (list == remoteList.get())
        return makeShared<RemotePresetRenamer>(*preset, *list, mixer ? mixer->getClientId() : 0)
            ->runDialog(kRenameTitle.getText());
    return makeShared<KVPresetRenamer>(*preset, *list)->runDialog(kRenameTitle.getText());
}

bool KVBrowserBaseComponent::checkCommandCategory(const CommandMsg& message)
{
    return message.category == kCommandCategory || Component::checkCommandCategory(message);
}

// Commands of this category with an unknown name go to Component, like those of other categories.
bool KVBrowserBaseComponent::interpretCommand(const CommandMsg& message)
{
    if (message.category != kCommandCategory)
        return Component::interpretCommand(message);
    const CString& name = message.name;
    if (name != kPreviousPreset && name != kNextPreset && name != kLoadPreset && name != kRenamePreset)
        return Component::interpretCommand(message);
    // A check answers true for each of the four commands, whether or not a preset has the focus,
    // and must not carry anything out.
    if (message.checkOnly())
        return true;
    if (name == kPreviousPreset)
        stepPreset(-1);
    else if (name == kNextPreset)
        stepPreset(1);
    else if (name == kLoadPreset)
        loadPreset();
    else
        renamePreset();
    // The command counts as handled even if the step, load or rename had nothing to act on.
    return true;
}

// ---- KVBrowserComponent ----

KVBrowserComponent::KVBrowserComponent() = default;

// The completion handlers call back through the plain pointer to this component that they were
// given. An operation still running would otherwise report to a destroyed object.
KVBrowserComponent::~KVBrowserComponent()
{
    if (sendOperation)
        sendOperation->setCompletionHandler(nullptr);
    if (lastTransfer)
        lastTransfer->setCompletionHandler(nullptr);
}

void KVBrowserComponent::setup(QX::ControlPanel* panel)
{
    KVBrowserBaseComponent::setup(panel);
    getParams().addParam(kStoreToSlot, kStoreToSlotTag);
    // The base has already selected this tab; the second call signals "propertyChanged" again now
    // that storeToSlot exists.
    selectCategory(kSceneTab);
}

bool KVBrowserComponent::paramChanged(IParameter* parameter)
{
    if (!parameter)
        return false;
    const CString& name = parameter->getName();
    // A button sets its parameter to 1 when pressed and back to 0 when let go: it acts once,
    // on the press (a second store, question or transfer on the release would surprise).
    Variant value;
    parameter->getValue(value);
    if (value.asInt() != 0)
    {
        if (name == kAddPreset)
            addPreset();
        else if (name == kRemovePreset)
        {
            // Goes through the list's own Delete command, so removing by button and by command
            // takes the same path.
            if (localList)
                localList->interpretCommand("Edit", "Delete", false, ItemIndex());
        }
        else if (name == kSendToDisk)
            sendToDisk();
        else if (name == kCreateBackup)
            createBackup();
        else if (name == kRestoreBackup)
            restoreBackup();
        else if (name == kStoreToSlot)
            storeToSlot();
    }
    // Runs for zero values too: tab 0 or effect type 0 is a valid choice and must still reach
    // selectCategory.
    return KVBrowserBaseComponent::paramChanged(parameter);
}

// Stores the target's current state as a preset on disk. With exactly one preset selected the user
// may overwrite it or, by answering no, store a new one; any other answer cancels. With none or
// several selected it goes straight to a new preset.
void KVBrowserComponent::addPreset()
{
    const int32 type = getEffectiveType();
    Component* target = getTarget(type);
    auto* handler = dynamic_cast<KVPresetHandler*>(getHandler(type));
    if (!target || !handler || !localList)
        return;
    String name;
    bool overwrite = false;
    const std::vector<KVPreset*> selected = selectedPresets(*localList);
    if (selected.size() == 1)
    {
        ListViewItem* row = localList->getFirstSelectedItem();
        const String title = row ? row->getTitle() : selected.front()->getName();
        String question;
        question.appendFormat(kOverwriteQuestion.getText(), Variant(title));
        const int32 answer = Alert::ask(question, kYesNoCancel);
        if (answer != Alert::kConfirm && answer != kAnswerNo)
            return;
        overwrite = answer == Alert::kConfirm;
        if (overwrite)
            name = title;
    }
    // Empty unless a preset is to be overwritten. The target's "Presets" child proposes a name,
    // and the folder name of the type serves if it gives none.
    if (name.isEmpty())
    {
        if (UnknownPtr<IPresetMediator> mediator{static_cast<IObject*>(childOf(target, "Presets"))})
            mediator->makePresetName(name, true);
        if (name.isEmpty())
            name = getPresetType(type).folder;
    }
    Url location;
    if (!overwrite)
    {
        // This first location only serves to read back the name the handler arrives at, which the
        // dialog then offers. The user may change it, so the location is made again below.
        if (!handler->makePresetLocation(location, name, true))
            return;
        location.getName(name, false);
        if (!StorePresetDialog::runName(name))
            return;
    }
    // The last argument is false when overwriting, so that the location of the selected preset is
    // asked for, and true for a new one.
    if (!handler->makePresetLocation(location, name, !overwrite))
        return;
    auto preset = SharedPtr<IPreset>::adopt(handler->createPreset(location, nullptr));
    if (preset)
        preset->store(static_cast<IObject*>(target));
    localList->rebuild();
}

// Goes by the order of the rows. A name such as "07.* Empty Location *" counts, as the marker may
// stand anywhere in it. The pointer carries no reference, so storeToSlot wraps it in a SharedPtr
// at once.
KVPreset* KVBrowserComponent::firstEmptySlot() const
{
    for (int32 row = 0; remoteList && row < remoteList->countItems(); ++row)
        if (KVPreset* slot = presetOf(remoteList->getItemAt(row));
            slot && slot->isRemote() && utf8(slot->getName()).find(kEmptyLocation) != std::string::npos)
            return slot;
    return nullptr;
}

// Stores the mixer's scene into a slot. A focused empty slot is used as it is. For an occupied one
// the user chooses: yes overwrites it, no looks for the first empty slot. Without a focused slot,
// the first empty one is taken too. Works only while the effective type is scene.
bool KVBrowserComponent::storeToSlot()
{
    Component* target = getTarget(KVPresetType::kScene);
    QX::IServerDescription* device = mixer ? mixer->getServerDescription() : nullptr;
    if (getEffectiveType() != KVPresetType::kScene || !target || !remoteList || !device)
        return false;
    // Held: the question below lets the list reload under it.
    SharedPtr<KVPreset> slot(presetOf(remoteList->getFocusItem()));
    String name;
    if (slot && slot->isRemote() && utf8(slot->getName()).find(kEmptyLocation) == std::string::npos)
    {
        String question;
        question.appendFormat(kOverwriteQuestion.getText(), Variant(slot->getName()));
        const int32 answer = Alert::ask(question, kYesNoCancel);
        if (answer != Alert::kConfirm && answer != kAnswerNo)
            return false;
        if (answer == Alert::kConfirm)
        {
            // The slot's title is its file name without the extension: the name follows the slot.
            const std::string title = utf8(slot->getName());
            // Drops everything up to the first dot: "05.My.Show" becomes "My.Show". A title
            // without a dot is kept whole.
            const std::size_t dot = title.find('.');
            name =
                dot == std::string::npos ? slot->getName() : String::fromUTF8(title.substr(dot + 1).c_str());
        }
        else
            slot = SharedPtr<KVPreset>(firstEmptySlot());
    }
    else if (!slot || !slot->isRemote())
        slot = SharedPtr<KVPreset>(firstEmptySlot());
    // Reached with null if no row of the list is marked empty, or if the rows are not loaded.
    if (!slot)
    {
        Alert::warn(kNoEmptySlot.getText());
        return false;
    }
    if (name.isEmpty())
    {
        if (UnknownPtr<IPresetMediator> mediator{static_cast<IObject*>(childOf(target, "Presets"))})
            mediator->makePresetName(name, true);
        if (name.isEmpty())
            name = getPresetType(KVPresetType::kScene).folder;
    }
    if (!StorePresetDialog::runName(name))
        return false;
    // The dialog accepts names that are not valid as file names. After conversion and trimming
    // nothing may be left, and then nothing is stored.
    String legal = LegalFileName(name);
    legal.trimWhitespace();
    if (legal.isEmpty())
        return false;
    // The new file name is built from the slot's present one and keeps its extension, so the scene
    // goes to the same slot under the new name.
    String slotFile, extension;
    slot->getLocation().getName(slotFile, false);
    slot->getLocation().getExtension(extension);
    // A preset on the mixer stores by "StorePreset": the mixer writes its current scene there.
    auto stored = makeShared<KVPreset>(getPresetType(KVPresetType::kScene),
                                       slotFileLocation(slot->getLocation(), device->getServerId(),
                                                        slotFileName(slotFile, legal, String(), extension)));
    return stored->store(static_cast<IObject*>(target));
}

// Copies the selected slots to the folder of the current type, one retrieve task for each, run
// together as one operation. A preset that is not remote, or for which no location can be made, is
// left out and the others still go.
void KVBrowserComponent::sendToDisk()
{
    auto* handler = dynamic_cast<KVPresetHandler*>(getHandler(getEffectiveType()));
    if (!handler || !remoteList || !mixer)
        return;
    auto tasks = makeShared<TaskList>();
    for (KVPreset* preset : selectedPresets(*remoteList))
    {
        if (!preset->isRemote())
            continue;
        // Cuts the title at the empty marker: "07.* Empty Location *" leaves "07.". If no usable
        // name remains, the file name of the slot is taken.
        std::string title = utf8(preset->getName());
        if (const std::size_t empty = title.find(kEmptyLocation); empty != std::string::npos)
            title.erase(empty);
        String name = LegalFileName(String::fromUTF8(title.c_str(), int32(title.size())));
        name.trimWhitespace();
        if (name.isEmpty())
            preset->getLocation().getName(name, false);
        Url destination;
        if (!handler->makePresetLocation(destination, name, true))
            continue;
        auto task = makeShared<QX::RemoteFileTask>(QX::kFileCommandRetrieveZipped, mixer->getClientId());
        task->setSourceUrl(preset->getLocation());
        task->setDestinationUrl(destination);
        // detach passes the reference on to the task list, so the local pointer no longer releases
        // it.
        tasks->addTask(task.detach());
    }
    if (tasks->countTasks() == 0)
        return;
    auto operation = SharedPtr<IAsyncOperation>::adopt(tasks->runAsync(kTransferTitle.getText()));
    if (!operation)
        return;
    // Keeps the task list and the operation after this function returns, and lets the destructor
    // take the handler off. A later transfer replaces both.
    sendTasks = tasks;
    sendOperation = operation;
    auto done =
        makeShared<MemberFuncCompletionHandler<KVBrowserComponent>>(this, &KVBrowserComponent::onSent);
    operation->setCompletionHandler(done.get());
}

// Only a completed transfer rebuilds the local list; after a failed or cancelled one it stays as
// it was.
void KVBrowserComponent::onSent(IAsyncOperation* operation)
{
    if (operation && operation->getState() == IAsyncInfo::kCompleted && localList)
        localList->rebuild();
}

// Refused while another backup or restore is running: both operations get a pointer to the same
// busy member. The operation is kept in lastTransfer before it starts, because the local reference
// ends with this function.
bool KVBrowserComponent::createBackup()
{
    IPresetFileHandler* handler = getHandler(KVPresetType::kBackup);
    Url folder;
    if (!mixer || busy.isBusy() || !handler || !handler->getWriteLocation(folder, nullptr))
        return false;
    auto backup = makeShared<BackupOperation>(mixer, &busy);
    backup->setLocation(folder);
    backup->setTypes(TransferOperation::getTransferTypes());
    lastTransfer = backup;
    return backup->start();
}

bool KVBrowserComponent::restoreBackup()
{
    IPresetFileHandler* handler = getHandler(KVPresetType::kBackup);
    Url folder;
    if (!mixer || busy.isBusy() || !handler || !localList || !handler->getWriteLocation(folder, nullptr))
        return false;
    const std::vector<KVPreset*> selected = selectedPresets(*localList);
    // Exactly one backup must be selected; with none or several the function answers false and
    // starts nothing.
    if (selected.size() != 1)
        return false;
    auto restore = makeShared<RestoreOperation>(mixer, &busy);
    restore->setLocation(folder);
    restore->setTypes(TransferOperation::getTransferTypes());
    restore->setBackupFile(selected.front()->getLocation());
    lastTransfer = restore;
    // The slots show what the mixer holds once the uploads ended.
    auto done =
        makeShared<MemberFuncCompletionHandler<KVBrowserComponent>>(this, &KVBrowserComponent::onRestored);
    // Set before start, so that even an operation that ends at once is reported.
    restore->setCompletionHandler(done.get());
    return restore->start();
}

// The state of the operation is not looked at: a restore that failed halfway may already have
// changed some slots, so the list is read again in any case.
void KVBrowserComponent::onRestored(IAsyncOperation*)
{
    reloadRemoteList();
}

} // namespace Vantorin::Quillon
