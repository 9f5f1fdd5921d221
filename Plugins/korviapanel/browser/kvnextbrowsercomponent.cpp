/*
 * Runs the preset browser of the rack panels, where presets live in slots on the mixer and can be
 * tried out before they are loaded for good. Kind buttons, audition and load arrive as parameter
 * changes; focus moves in the on-mixer list drive the channel preview and, during an audition,
 * load the next preset. An audition first stores the target into an undo file, which the way back
 * reads. Adding a preset runs as a separate object that picks a slot, asks the user, writes a
 * temporary file and uploads it. Undo, preview and store files share one temporary folder, made on
 * first use and removed with the browser, and setup has to run before the parameters and observed
 * inspectors exist.
 */
#include "Plugins/korviapanel/browser/kvnextbrowsercomponent.h"

#include "Plugins/korviapanel/channels/kvchannelcomponent.h"
#include "Plugins/korviapanel/model/mixerpanel.h"
#include "Plugins/korviapanel/presets/kvpreset.h"
#include "Plugins/korviapanel/presets/kvpresethandler.h"
#include "Plugins/korviapanel/presets/remotepresetlist.h"
#include "Plugins/korviapanel/processing/fxcomponent.h"
#include "componenttree/client/controlpanel.h"
#include "componenttree/client/serverdescription.h"
#include "componenttree/files/filerequestoperation.h"
#include "componenttree/files/remotefileclient.h"
#include "componenttree/files/remotefiletask.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "framework/components/application/alert.h"
#include "framework/components/listparam.h"
#include "framework/components/paramcontainer.h"
#include "framework/core/containers/memorystream.h"
#include "framework/core/messaging/asyncoperation.h"
#include "framework/core/messaging/message.h"
#include "framework/core/text/localstring.h"
#include "framework/module/asynccompletionhandler.h"
#include "framework/module/gui/dialogbuilder.h"
#include "framework/module/presets/presetmediator.h"
#include "framework/module/presets/storepresetdialog.h"
#include "framework/module/tasks/tasklist.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyktext/variant.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVNextBrowserComponent, KVBrowserComponent)

namespace
{

ZYK_BEGIN_LOCAL_STRINGS("KVNextBrowser")
const LocalString kOverwriteQuestion(KVBrowserBaseComponent::kOverwriteQuestionKey);
const LocalString kStoreTitle("Store Preset...");
const LocalString kUploadTitle(RemotePresetList::kTransferTitleKey);
ZYK_END_LOCAL_STRINGS

// What the rack names its empty slots' files with.
constexpr char kEmptySlot[] = "_ Empty Location _";
// Keeps the files of running stores apart from the undo and "selected" files in the same folder: a
// preset named "undo" is written as "tmpundo" plus the extension.
constexpr char kTempPrefix[] = "tmp";

// mkdtemp replaces the six X characters, which have to stay at the end of the pattern.
constexpr char kTempFolderPattern[] = "kvaudition-XXXXXX";
constexpr char kUndoName[] = "undo";

// The kind buttons and the tab each selects.
struct KindButton
{
    const char* name;
    // Tells the pressed button from the others when paramChanged switches those off.
    Zyk::int32 tag;
    Zyk::int32 tab;
};
// Both setup and paramChanged walk this table, so a row is enough to create a button and have it
// take part in the one-kind-at-a-time rule. No row leads to the backup tab.
constexpr KindButton kKindButtons[] = {
    {"presetChannel", KVNextBrowserComponent::kPresetChannelTag, KVBrowserBaseComponent::kChannelTab},
    {"presetScene", KVNextBrowserComponent::kPresetSceneTag, KVBrowserBaseComponent::kSceneTab},
    {"presetGEQ", KVNextBrowserComponent::kPresetGEQTag, KVBrowserBaseComponent::kGEQTab},
    {"presetFX", KVNextBrowserComponent::kPresetFXTag, KVBrowserBaseComponent::kFXTab},
};
// The inspectors whose focus changes the browser follows. The last two are also the ones
// getInspector hands out for the effect and GEQ kinds.
constexpr const char* kObservedInspectors[] = {"ChannelInspector", "ChannelInspectorMixBus",
                                               "ChannelInspectorGEQs"};

std::string fileNameOf(const Url& location)
{
    String name;
    location.getName(name, false);
    return name.toUtf8();
}

// Cuts blanks and tabs at both ends: for " Kick " first is 1 and the last character kept is at 4,
// so four characters from 1 remain.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    // Text of blanks alone has no first character; substr would throw on npos.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

KVNextBrowserComponent::KVNextBrowserComponent() = default;

// Cuts every link that could call back into the browser before its members go. An audition still
// running is dropped without restoring, so the target keeps the preset last loaded.
KVNextBrowserComponent::~KVNextBrowserComponent()
{
    cancelPreview();
    for (const SharedPtr<AddPresetDialog>& store : addDialogs)
        store->forgetBrowser();
    endAudition(false);
    for (const SharedPtr<Component>& inspector : inspectors)
        inspector->removeObserver(static_cast<IObserver*>(this));
    // Comes last, because endAudition above still deletes its undo file inside this folder.
    if (!tempFolder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(tempFolder, ignored);
    }
}

// Calls the base browser's setup directly and so passes over the one of KVBrowserComponent;
// whatever that adds for the consoles does not happen here.
void KVNextBrowserComponent::setup(QX::ControlPanel* panel)
{
    KVBrowserBaseComponent::setup(panel);
    ParamContainer& params = getParams();
    params.addParam(kLoadSelectedPreset, kLoadSelectedPresetTag);
    params.addParam(kAuditionPreset, kAuditionPresetTag);
    if (IParameter* showPanel = params.addParam(kShowPanel, kShowPanelTag))
        showPanel->setState(kShowPanelFlags, true);
    for (const KindButton& button : kKindButtons)
        params.addParam(button.name, button.tag);
    // An inspector the panel lacks is skipped. Those found are kept as shared pointers, so the
    // destructor can still take the observer off them.
    if (mixer)
        for (const char* name : kObservedInspectors)
            if (auto* inspector =
                    unknown_cast<Component>(static_cast<IObjectNode*>(mixer->findChild(String(name)))))
            {
                inspector->addObserver(static_cast<IObserver*>(this));
                inspectors.emplace_back(inspector);
            }
}

// Whatever kind is asked for, the answer is the backup handler. Code that needs the handler of the
// kind itself has to call the base class's version by its qualified name, as AddPresetDialog does.
IPresetFileHandler* KVNextBrowserComponent::getHandler(int32)
{
    return KVBrowserBaseComponent::getHandler(KVPresetType::kBackup);
}

// Effects and GEQs have inspectors of their own here; scene, channel and the remaining kinds go to
// the base class.
Component* KVNextBrowserComponent::getInspector(int32 type)
{
    if (!mixer)
        return nullptr;
    const char* name = nullptr;
    if (type == KVPresetType::kFX || type == KVPresetType::kReverb || type == KVPresetType::kDelay)
        name = "ChannelInspectorMixBus";
    else if (type == KVPresetType::kGEQ)
        name = "ChannelInspectorGEQs";
    if (!name)
        return KVBrowserBaseComponent::getInspector(type);
    return unknown_cast<Component>(static_cast<IObjectNode*>(mixer->findChild(String(name))));
}

// A GEQ is reached through the channel it belongs to: the channel focused in the GEQ inspector is
// looked up in the panel. Null when there is no panel, no inspector or no focused channel.
Component* KVNextBrowserComponent::getTarget(int32 type)
{
    if (type != KVPresetType::kGEQ)
        return KVBrowserBaseComponent::getTarget(type);
    MixerPanel* panel = MixerPanel::of(mixer);
    auto* inspector = unknown_cast<QX::ChannelInspector>(static_cast<IObject*>(getInspector(type)));
    Component* focused = inspector ? inspector->getFocusChannel() : nullptr;
    return panel && focused ? panel->findGeqForChannel(focused) : nullptr;
}

// Does nothing for a parameter that was never added. The update flag goes straight to setValue.
void KVNextBrowserComponent::setOwn(const char* name, int32 value, bool update)
{
    if (IParameter* parameter = own(name))
        parameter->setValue(Variant(value), update);
}

// Makes the folder on first need and keeps it for later calls. tempFolder is set on success alone,
// so after a failure the next call tries again.
bool KVNextBrowserComponent::makeTempFolder()
{
    if (!tempFolder.empty())
        return true;
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / kTempFolderPattern).string();
    // mkdtemp writes the final name into the buffer it is given, hence the writable copy of the
    // pattern.
    if (error || !::mkdtemp(pattern.data()))
        return false;
    tempFolder = pattern;
    return true;
}

// An empty location while there is no undo preset. Copy the result if it is needed beyond
// endAudition, which drops the preset it is read from.
const Url& KVNextBrowserComponent::getUndoFile() const
{
    static const Url none;
    return undoPreset ? undoPreset->getLocation() : none;
}

// Saves the target's present state, then loads the focused preset over it. A call during an
// audition returns at once; otherwise the undo file would be overwritten with a preset being tried
// out.
void KVNextBrowserComponent::startAudition()
{
    if (isAuditioning())
        return;
    const int32 type = getEffectiveType();
    Component* target = getTarget(type);
    if (!target || !makeTempFolder())
        return;
    const KVPresetType& kind = getPresetType(type);
    const std::string file = (std::filesystem::path(tempFolder) /
                              (std::string(kUndoName) + "." + kind.fileType.getExtension().toUtf8()))
                                 .string();
    Url location;
    location.fromUtf8Path(file.c_str(), IUrl::kFile);
    undoPreset = makeShared<KVPreset>(kind, location);
    // Held until the end of the audition, so the way back leads to the part that was changed even
    // when another channel has the focus by then.
    undoTarget = SharedPtr<Component>(target);
    // A failed store still auditions: only the way back is lost.
    undoPreset->store(static_cast<IObject*>(target));
    loadPreset();
}

// With restore the target gets its state from before the audition back; without it the preset
// being heard stays. Either way the undo file and both references go.
void KVNextBrowserComponent::endAudition(bool restore)
{
    if (!isAuditioning())
        return;
    // Has to precede the removal below, since the undo preset is backed by that file.
    if (restore && undoTarget)
        undoPreset->restore(static_cast<IObject*>(undoTarget.get()));
    String path;
    undoPreset->getLocation().getNativePath(path);
    std::error_code ignored;
    std::filesystem::remove(path.toUtf8(), ignored);
    undoPreset = nullptr;
    undoTarget = nullptr;
}

// Selects the category that fits the focused channel's icon. With the icon text "Drums/Kick" the
// part before the slash, "Drums", is searched for each entry less its final "s"; an entry "Drums"
// becomes "Drum" and matches. The comparison is case-sensitive, the first match in list order
// wins, and entry 0 is taken when there is no icon or no match.
void KVNextBrowserComponent::matchCategory()
{
    if (getTab() != kChannelTab)
        return;
    UnknownPtr<IListParam> categories(own(kPresetCategory));
    Component* target = getTarget(KVPresetType::kChannel);
    IParameter* icon = target ? target->findParameter("iconid") : nullptr;
    if (!categories)
        return;
    std::string iconText;
    if (icon)
    {
        String text;
        icon->getString(text);
        iconText = text.toUtf8();
        // Without a slash find gives npos, and substr then keeps the whole text.
        iconText = trimmed(iconText.substr(0, iconText.find('/')));
    }
    int32 match = 0;
    if (!iconText.empty())
    {
        auto* list = dynamic_cast<ListParam*>(categories.get());
        const int32 count = list ? list->countEntries() : 0;
        for (int32 i = 0; i < count; ++i)
        {
            String entry;
            list->toString(entry, Variant(i));
            std::string name = trimmed(entry.toUtf8());
            if (!name.empty() && name.back() == 's')
                name.pop_back();
            // An empty name has to be left out, because find reports an empty string as present in
            // every text.
            if (!name.empty() && iconText.find(name) != std::string::npos)
            {
                match = i;
                break;
            }
        }
    }
    setOwn(kPresetCategory, match, true);
}

// Handles the kind buttons, audition and load; other parameters go to KVBrowserComponent.
// Switching "presetFX" to 1 sets the other three buttons to 0, selects the FX tab and sets the
// show-panel parameter to 1; switching it to 0 leaves the other buttons alone and sets show-panel
// to 0.
bool KVNextBrowserComponent::paramChanged(IParameter* parameter)
{
    if (!parameter)
        return false;
    const CString& name = parameter->getName();
    for (const KindButton& button : kKindButtons)
        if (name == button.name)
        {
            Variant value;
            parameter->getValue(value);
            // One kind is shown at a time: the form's other kind buttons go off.
            if (value.asInt() != 0)
                for (const KindButton& other : kKindButtons)
                    if (other.tag != button.tag)
                        setOwn(other.name, 0, false);
            // Precedes the change of lists, because a focus move during an audition loads the
            // newly focused preset.
            setOwn(kAuditionPreset, 0, true);
            selectCategory(button.tab);
            setOwn(kShowPanel, value.asInt(), false);
            return true;
        }
    if (name == kAuditionPreset)
    {
        // Switching audition off by its own parameter means going back, unlike the load command
        // below, which keeps what is heard.
        if (intOf(kAuditionPreset) != 0)
            startAudition();
        else
            endAudition(true);
        return true;
    }
    if (name == kLoadSelectedPreset)
    {
        // The auditioned preset is already in the target, so loading it for good just means
        // dropping the undo state. That is done before the parameter is reset, so the reset finds
        // nothing left to restore.
        if (isAuditioning())
        {
            endAudition(false);
            setOwn(kAuditionPreset, 0, false);
        }
        else
            loadPreset();
        return true;
    }
    return KVBrowserComponent::paramChanged(parameter);
}

// On the channel tab the focused preset goes into the preview channel, which leaves the mixer's
// channel alone; an audition loads it into the real target too. The undo file dates from the
// audition's start, so stepping through several presets still leads back to the state before the
// first.
void KVNextBrowserComponent::onRemoteFocusChanged()
{
    if (getTab() == kChannelTab)
        previewFocused();
    if (isAuditioning())
        loadPreset();
}

// Falls through to the base class both for other names and when there is no preview channel.
IUnknown* KVNextBrowserComponent::getObject(const CString& name)
{
    if (name == "previewChannel")
        if (Component* preview = getPreviewChannel())
            return static_cast<IController*>(preview);
    return KVBrowserComponent::getObject(name);
}

// The first child of "uipreview", provided it is a KVChannelComponent; null when the group is
// absent or empty.
Component* KVNextBrowserComponent::getPreviewChannel() const
{
    auto* group =
        mixer ? unknown_cast<Component>(static_cast<IObjectNode*>(mixer->findChild(String("uipreview"))))
              : nullptr;
    IObjectNode* first = group && group->countChildren() > 0 ? group->getChild(0) : nullptr;
    return unknown_cast<KVChannelComponent>(first);
}

// Abandons the running download. The completion handler comes off before cancel, so that
// cancelling cannot lead into onPreviewFetched.
void KVNextBrowserComponent::cancelPreview()
{
    SharedPtr<QX::FileRequestOperation> running = std::move(selectedTransfer);
    selectedData = nullptr;
    if (!running)
        return;
    running->setCompletionHandler(nullptr);
    running->cancel();
}

// Fetches the focused preset into memory; onPreviewFetched carries on when it has arrived. With
// quick focus moves each new download replaces the one before, so a late answer cannot overwrite
// the preview of a newer focus.
void KVNextBrowserComponent::previewFocused()
{
    KVPreset* focused = remoteList ? presetOf(remoteList->getFocusItem()) : nullptr;
    String path;
    if (focused)
        path = focused->getLocation().getPath();
    if (!focused || path.isEmpty() || !mixer)
        return;
    cancelPreview();
    selectedData = makeShared<MemoryStream>();
    selectedTransfer =
        QX::RemoteFileClient(mixer->getClientId()).download(*selectedData, focused->getLocation(), false);
    if (!selectedTransfer)
    {
        // No operation will fill the stream, so it is not kept.
        selectedData = nullptr;
        return;
    }
    auto done = makeShared<MemberFuncCompletionHandler<KVNextBrowserComponent>>(
        this, &KVNextBrowserComponent::onPreviewFetched);
    selectedTransfer->setCompletionHandler(done.get());
}

// Takes transfer and data out of the members first, which leaves them free for the next focus move
// on every way out. The bytes then go through a file, because a KVPreset restores from a location
// and not from memory.
void KVNextBrowserComponent::onPreviewFetched(IAsyncOperation* operation)
{
    SharedPtr<QX::FileRequestOperation> done = std::move(selectedTransfer);
    if (done)
        done->setCompletionHandler(nullptr);
    SharedPtr<MemoryStream> data = std::move(selectedData);
    Component* preview = getPreviewChannel();
    // A failed download leaves the preview as it was.
    if (!operation || operation->getState() != IAsyncInfo::kCompleted || !data || !preview ||
        !makeTempFolder())
        return;
    const KVPresetType& kind = getPresetType(KVPresetType::kChannel);
    const std::string file =
        (std::filesystem::path(tempFolder) / ("selected." + kind.fileType.getExtension().toUtf8())).string();
    {
        // The enclosing block closes the stream before restore opens the file. The file name is
        // fixed, so each preview truncates and replaces the last one.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data->getDataPointer()), std::streamsize(data->getDataSize()));
        if (!out)
            return;
    }
    Url location;
    location.fromUtf8Path(file.c_str(), IUrl::kFile);
    makeShared<KVPreset>(kind, location)->restore(static_cast<IObject*>(preview));
}

// Reacts to property changes of the observed inspectors, after the base class has seen the
// message. A shown panel leaves the audition and picks the category anew, as both belong to the
// previously focused channel; the effect type is followed even while the panel is hidden.
void KVNextBrowserComponent::notify(ISubject* subject, IMessage& message)
{
    KVBrowserComponent::notify(subject, message);
    Component* from = nullptr;
    for (const SharedPtr<Component>& inspector : inspectors)
        if (subject == static_cast<ISubject*>(inspector.get()))
            from = inspector.get();
    if (!from || message.getID() != "propertyChanged")
        return;
    if (intOf(kShowPanel) != 0)
    {
        setOwn(kAuditionPreset, 0, true);
        matchCategory();
    }
    followFxBus(*from);
}

// Leaves the effect type alone unless an FX bus has the focus. On an FX bus it becomes 1 for a
// delay unit and 0 for anything else, a missing unit included.
void KVNextBrowserComponent::followFxBus(Component& from)
{
    // An FX bus's effect unit is the "fx" child of its name; a delay there lists delays.
    auto* inspector = unknown_cast<QX::ChannelInspector>(static_cast<IObject*>(&from));
    auto* bus = inspector ? dynamic_cast<KVChannelComponent*>(inspector->getFocusChannel()) : nullptr;
    if (!bus || bus->getKindCode() != KVChannelComponent::kFXBus || !mixer)
        return;
    auto* units = unknown_cast<Component>(static_cast<IObjectNode*>(mixer->findChild(String("fx"))));
    IObjectNode* unit = units ? units->findChild(String(bus->getName())) : nullptr;
    setOwn(kFxType, unknown_cast<FXDelayComponent>(unit) ? 1 : 0, true);
}

// Starts one store per call, and several may overlap. The list owns them: their completion
// handlers hold plain pointers to them, so a store must stay in the list while its dialog or
// upload runs.
void KVNextBrowserComponent::addPreset()
{
    // Stores whose dialog or upload still runs stay until they end.
    std::erase_if(addDialogs, [](const SharedPtr<AddPresetDialog>& done) { return !done->isRunning(); });
    auto store = makeShared<AddPresetDialog>(*this);
    addDialogs.push_back(store);
    store->run();
}

// ---- KVNextBrowserComponent::AddPresetDialog ----

KVNextBrowserComponent::AddPresetDialog::AddPresetDialog(KVNextBrowserComponent& browser) : browser(&browser)
{
    type = browser.getEffectiveType();
    isChannel = type == KVPresetType::kChannel;
    // Fixed when the store begins, so a focus change while the dialog is open does not alter what
    // gets stored.
    target = SharedPtr<Component>(browser.getTarget(type));
    // The rack's handler lists the backups; the kind's own writes the file sent to the slot.
    handler = SharedPtr<KVPresetHandler>(
        dynamic_cast<KVPresetHandler*>(browser.KVBrowserBaseComponent::getHandler(type)));
}

// The handlers point at this object, so they have to come off before it goes. Deleting the
// temporary file here covers the ways out of perform that leave it behind.
KVNextBrowserComponent::AddPresetDialog::~AddPresetDialog()
{
    if (dialog)
        dialog->setCompletionHandler(nullptr);
    if (upload)
        upload->setCompletionHandler(nullptr);
    removeTempFile();
}

// A store that never opened a dialog or started an upload counts as ended, and the next addPreset
// removes it.
bool KVNextBrowserComponent::AddPresetDialog::isRunning() const
{
    return (dialog && !AsyncOperation::isFinal(dialog->getState())) ||
           (upload && !AsyncOperation::isFinal(upload->getState()));
}

// Searches in list order for the marker anywhere in the file name; rows without a preset are
// passed over. Null when the list has no empty slot.
KVPreset* KVNextBrowserComponent::AddPresetDialog::firstEmptySlot() const
{
    RemotePresetList* list = browser ? browser->getRemotePresetList() : nullptr;
    const int32 count = list ? list->countItems() : 0;
    for (int32 row = 0; row < count; ++row)
        if (KVPreset* preset = presetOf(list->getItemAt(row));
            preset && fileNameOf(preset->getLocation()).find(kEmptySlot) != std::string::npos)
            return preset;
    return nullptr;
}

// Settles slot, name and category before anything is written. A focused empty slot is used without
// a question, and without a focus the first empty slot is taken. On a focused preset "Warm", yes
// overwrites it, no keeps "Warm" as the suggested name but sends the store to an empty slot, and
// cancel ends it.
void KVNextBrowserComponent::AddPresetDialog::run()
{
    if (!browser || !target || !handler)
        return;
    RemotePresetList* list = browser->getRemotePresetList();
    if (KVPreset* focused = list ? presetOf(list->getFocusItem()) : nullptr)
    {
        slot = SharedPtr<KVPreset>(focused);
        if (fileNameOf(focused->getLocation()).find(kEmptySlot) != std::string::npos)
            askOverwrite = false;
        else
            name = focused->getName();
    }
    else
    {
        askOverwrite = false;
        slot = SharedPtr<KVPreset>(firstEmptySlot());
    }
    Url writeLocation;
    handler->getWriteLocation(writeLocation, nullptr);
    if (askOverwrite)
    {
        String question;
        question.appendFormat(kOverwriteQuestion.getText(), Variant(name));
        const int32 answer = Alert::ask(question, kYesNoCancel);
        if (answer != Alert::kConfirm && answer != kAnswerNo)
            return;
        if (answer == Alert::kConfirm)
        {
            // Overwriting keeps the slot's name, so the name dialog is passed over. The channel
            // dialog still appears, as it also asks for the category.
            overwrite = true;
            askName = false;
        }
    }
    // Nothing to suggest from a slot: the target's own preset component proposes a name, and the
    // kind's folder name is the last resort.
    if (name.isEmpty())
    {
        if (UnknownPtr<IPresetMediator> mediator{
                static_cast<IObjectNode*>(target->findChild(String("Presets")))})
            mediator->makePresetName(name, true);
        if (name.isEmpty())
            name = getPresetType(type).folder;
    }
    if (isChannel)
        runChannelDialog();
    else if (askName)
        runNameDialog();
    else
        perform();
}

void KVNextBrowserComponent::AddPresetDialog::runChannelDialog()
{
    if (overwrite && slot)
    {
        const std::string file = fileNameOf(slot->getLocation());
        // The slot's file name carries the category after its last dot: "Warm.Vocals" preselects
        // "Vocals". Without a dot the browser's current category is used further down.
        if (const std::size_t dot = file.rfind('.'); dot != std::string::npos)
            presetCategory = String::fromUTF8(file.substr(dot + 1).c_str());
    }
    auto form = makeShared<ParamContainer>();
    IParameter* nameParam = form->addString(kNameParam, 1);
    IParameter* categoryParam = form->addList(kCategoryParam, 2);
    if (nameParam)
        nameParam->setValue(Variant(name), false);
    UnknownPtr<IListParam> categories(categoryParam);
    auto* all = dynamic_cast<ListParam*>(UnknownPtr<IListParam>(browser->own(kPresetCategory)).get());
    String current = presetCategory;
    if (current.isEmpty())
        if (IParameter* chosen = browser->own(kPresetCategory))
            chosen->getString(current);
    const int32 count = all ? all->countEntries() : 0;
    int32 selected = 0;
    // Entry 0 of the browser's list, the one matchCategory falls back to, is not offered, so
    // positions shift by one: with a match at i = 3 the dialog's entry 2 is selected. Without a
    // match its first entry is.
    for (int32 i = 1; categories && i < count; ++i)
    {
        String entry;
        all->toString(entry, Variant(i));
        if (entry == current)
            selected = i - 1;
        categories->appendString(entry, -1);
    }
    if (categoryParam)
        categoryParam->setValue(Variant(selected), false);
    DialogBuilder builder;
    dialog = SharedPtr<IAsyncOperation>::adopt(builder.runDialogAsync(
        String(kDialogForm), static_cast<IController*>(form.get()), kStoreTitle.getText(),
        DialogBuilder::kStandardButtons, DialogBuilder::kStandardOptions));
    if (!dialog)
        return;
    // The handlers go with this object (its destructor), so they may point at it.
    auto answered = [self = this, form](IAsyncOperation* ended)
    {
        // The form is captured as a shared pointer, so the typed values are still there when the
        // dialog has closed.
        Variant result;
        if (ended)
            ended->getResult(result);
        if (result.asInt() != DialogBuilder::kConfirmed)
            return;
        if (IParameter* typed = form->lookup(CString(kNameParam)))
            typed->getString(self->name);
        if (IParameter* chosen = form->lookup(CString(kCategoryParam)))
            chosen->getString(self->presetCategory);
        self->perform();
    };
    dialog->setCompletionHandler(makeShared<LambdaCompletionHandler<decltype(answered)>>(answered).get());
}

void KVNextBrowserComponent::AddPresetDialog::runNameDialog()
{
    dialog = SharedPtr<IAsyncOperation>::adopt(StorePresetDialog::runNameAsync(name));
    if (!dialog)
        return;
    auto answered = [self = this](IAsyncOperation* ended)
    {
        Variant result;
        // Here a cancelled dialog shows in the operation's state, and an empty name also ends the
        // store without writing.
        if (!ended || ended->getState() != IAsyncInfo::kCompleted)
            return;
        ended->getResult(result);
        const String typed = result.asString();
        if (typed.isEmpty())
            return;
        self->name = typed;
        self->perform();
    };
    dialog->setCompletionHandler(makeShared<LambdaCompletionHandler<decltype(answered)>>(answered).get());
}

// Writes the target into a temporary file and sends that to the chosen slot. It can run long after
// run, from a dialog's answer, so browser, target and mixer are checked again.
void KVNextBrowserComponent::AddPresetDialog::perform()
{
    if (!browser || !target || !handler || !browser->getMixer() || !browser->makeTempFolder())
        return;
    const bool scene = browser->getTab() == kSceneTab;
    const KVPresetType& kind = getPresetType(type);
    const std::string extension = kind.fileType.getExtension().toUtf8();
    // The file sent to the slot lies in the browser's own folder, so two panels storing at once
    // never write into each other's. What the user typed names files here and on the mixer only
    // as a legal file name, so it cannot lead into another folder.
    const String legal = LegalFileName(name);
    if (legal.isEmpty())
        return;
    tempFile = (std::filesystem::path(browser->tempFolder) / (kTempPrefix + legal.toUtf8() + "." + extension))
                   .string();
    Url temp;
    temp.fromUtf8Path(tempFile.c_str(), IUrl::kFile);
    auto stored = SharedPtr<IPreset>::adopt(handler->createPreset(temp, nullptr));
    // A scene is not stored locally, since the mixer holds it. For the other kinds a failed store
    // ends here, before the slot is touched.
    if (!stored || (!scene && !stored->store(static_cast<IObject*>(target.get()))))
        return;
    // The user answered no to overwriting, so the occupied slot is exchanged for the first empty
    // one. If there is none, slot becomes null and the check below gives up.
    if (askOverwrite && !overwrite)
        slot = SharedPtr<KVPreset>(firstEmptySlot());
    if (!slot || !slot->isRemote())
    {
        removeTempFile();
        return;
    }
    QX::ControlPanel* mixer = browser->getMixer();
    // The new file name is built from the slot's present one together with the name, category and
    // extension. The category becomes part of a file name as well, so it too is made legal first.
    const Url destination = slotFileLocation(
        slot->getLocation(), mixer->getServerDescription() ? mixer->getServerDescription()->getServerId() : 0,
        slotFileName(String::fromUTF8(fileNameOf(slot->getLocation()).c_str()), legal,
                     LegalFileName(presetCategory), kind.fileType.getExtension()));
    if (scene)
    {
        // The mixer writes its own scene into the slot.
        makeShared<KVPreset>(kind, destination)->store(static_cast<IObject*>(target.get()));
        removeTempFile();
        return;
    }
    auto task = makeShared<QX::RemoteFileTask>(QX::kFileCommandStoreZipped, mixer->getClientId());
    task->setSourceUrl(temp);
    task->setDestinationUrl(destination);
    // Kept as a member, so the task list lives on after perform returns and the upload goes on.
    uploadTasks = makeShared<TaskList>();
    uploadTasks->addTask(task.detach());
    upload = SharedPtr<IAsyncOperation>::adopt(uploadTasks->runAsync(kUploadTitle.getText()));
    if (!upload)
        return;
    // The upload reads the temporary file, so it may go no earlier than the end of the transfer,
    // whether that succeeded or not.
    auto sent = [self = this](IAsyncOperation*) { self->removeTempFile(); };
    upload->setCompletionHandler(makeShared<LambdaCompletionHandler<decltype(sent)>>(sent).get());
}

// Clearing the path makes a second call harmless, which matters because the upload's handler and
// the destructor both call this. A file that is already gone is no error.
void KVNextBrowserComponent::AddPresetDialog::removeTempFile()
{
    if (tempFile.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove(tempFile, ignored);
    tempFile.clear();
}

} // namespace Vantorin::Quillon
