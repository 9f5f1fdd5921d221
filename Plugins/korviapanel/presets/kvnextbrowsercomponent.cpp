/*
 * Runs the preset browser's buttons, auditions and category choice. Presses arrive in
 * paramChanged, which switches tabs, starts or ends an audition, or loads for good; changes of an
 * observed inspector arrive in notify, which ends a running audition and then matches the
 * category. An audition stores the target's state in a temporary file, loads the preset, and later
 * restores that file or drops it. undoPreset doubles as the flag for a running audition.
 */
#include "Plugins/korviapanel/presets/kvnextbrowsercomponent.h"

#include "Plugins/korviapanel/presets/kvpreset.h"
#include "Plugins/korviapanel/rack/kvnextmixercomponent.h"
#include "componenttree/model/channelcomponent.h"
#include "componenttree/model/channelinspector.h"
#include "framework/components/listparam.h"
#include "framework/core/messaging/message.h"
#include "platform/base/iparamtypes.h"
#include "platform/zyktext/variant.h"

#include <cstdlib>
#include <filesystem>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVNextBrowserComponent, KVBrowserComponent)

namespace
{

constexpr char kLoadSelectedPreset[] = "loadSelectedPreset";
constexpr char kAuditionPreset[] = "auditionPreset";
constexpr char kShowPanel[] = "showpanel";
constexpr char kPresetCategory[] = "presetcategory";
constexpr char kTempFolderPattern[] = "kvaudition-XXXXXX";
constexpr char kUndoName[] = "undo";

// The kind buttons and the tab each selects.
struct KindButton
{
    const char* name;
    Zyk::int32 tag;
    Zyk::int32 tab;
};
constexpr KindButton kKindButtons[] = {
    {"presetChannel", KVNextBrowserComponent::kPresetChannelTag, KVBrowserBaseComponent::kChannelTab},
    {"presetScene", KVNextBrowserComponent::kPresetSceneTag, KVBrowserBaseComponent::kSceneTab},
    {"presetGEQ", KVNextBrowserComponent::kPresetGEQTag, KVBrowserBaseComponent::kGEQTab},
    {"presetFX", KVNextBrowserComponent::kPresetFXTag, KVBrowserBaseComponent::kFXTab},
};
constexpr const char* kObservedInspectors[] = {"ChannelInspector", "ChannelInspectorMixBus",
                                               "ChannelInspectorGEQs"};

// Strips spaces and tabs from both ends; text made only of them gives an empty string. For " Drum
// " first is 1 and the last kept index is 4, so 4 - 1 + 1 = 4 characters remain.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

KVNextBrowserComponent::KVNextBrowserComponent() = default;

KVNextBrowserComponent::~KVNextBrowserComponent()
{
    // Drops the undo file without restoring, so closing the browser during an audition leaves the
    // auditioned preset loaded.
    endAudition(false);
    // An inspector may outlive this object, so each must forget the observer pointer before it
    // dangles; the held references keep them valid until here.
    for (const SharedPtr<Component>& inspector : inspectors)
        inspector->removeObserver(static_cast<IObserver*>(this));
    if (!tempFolder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(tempFolder, ignored);
    }
}

void KVNextBrowserComponent::setup(KVMixerComponent* panel)
{
    KVBrowserBaseComponent::setup(panel);
    ParamContainer& params = getParams();
    params.addParam(kLoadSelectedPreset, kLoadSelectedPresetTag);
    params.addParam(kAuditionPreset, kAuditionPresetTag);
    if (IParameter* showPanel = params.addParam(kShowPanel, kShowPanelTag))
        showPanel->setState(kShowPanelFlags, true);
    for (const KindButton& button : kKindButtons)
        params.addParam(button.name, button.tag);
    if (mixer)
        for (const char* name : kObservedInspectors)
            if (auto* inspector =
                    unknown_cast<Component>(static_cast<IObjectNode*>(mixer->findChild(String(name)))))
            {
                inspector->addObserver(static_cast<IObserver*>(this));
                inspectors.emplace_back(inspector);
            }
}

IPresetFileHandler* KVNextBrowserComponent::getHandler(int32)
{
    return KVBrowserBaseComponent::getHandler(KVPresetType::kBackup);
}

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

// For a GEQ preset the focused channel of the GEQ inspector is only the key by which the rack
// finds the GEQ. Without a rack or a focused channel the result is null, and startAudition then
// does nothing.
Component* KVNextBrowserComponent::getTarget(int32 type)
{
    if (type != KVPresetType::kGEQ)
        return KVBrowserBaseComponent::getTarget(type);
    auto* rack = dynamic_cast<KVNextMixerComponent*>(mixer);
    auto* inspector = unknown_cast<QX::ChannelInspector>(static_cast<IObject*>(getInspector(type)));
    Component* focused = inspector ? inspector->getFocusChannel() : nullptr;
    return rack && focused ? rack->findGeqForChannel(focused) : nullptr;
}

void KVNextBrowserComponent::setOwn(const char* name, int32 value, bool update)
{
    if (IParameter* parameter = own(name))
        parameter->setValue(Variant(value), update);
}

bool KVNextBrowserComponent::makeTempFolder()
{
    if (!tempFolder.empty())
        return true;
    std::error_code error;
    // mkdtemp needs the six trailing X characters and a writable buffer: it replaces them in
    // place, so pattern afterwards holds the real folder name. An error from the temporary path
    // stops the test before mkdtemp is called.
    std::string pattern = (std::filesystem::temp_directory_path(error) / kTempFolderPattern).string();
    if (error || !::mkdtemp(pattern.data()))
        return false;
    tempFolder = pattern;
    return true;
}

const Url& KVNextBrowserComponent::getUndoFile() const
{
    // The function returns a reference, so the empty answer needs an object that lasts. The other
    // answer is valid only until endAudition releases undoPreset.
    static const Url none;
    return undoPreset ? undoPreset->getLocation() : none;
}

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
    // The target is held so that the restore goes to the component the audition began on, even if
    // the focus has moved since.
    undoTarget = SharedPtr<Component>(target);
    // A failed store still auditions: only the way back is lost.
    undoPreset->store(static_cast<IObject*>(target));
    // Comes after the store, or the undo file would hold the auditioned preset instead of the
    // earlier state.
    loadPreset();
}

// The restore needs the file, so it runs before the deletion. Clearing undoPreset makes
// isAuditioning false; with no audition running the call does nothing.
void KVNextBrowserComponent::endAudition(bool restore)
{
    if (!isAuditioning())
        return;
    if (restore && undoTarget)
        undoPreset->restore(static_cast<IObject*>(undoTarget.get()));
    String path;
    undoPreset->getLocation().getNativePath(path);
    std::error_code ignored;
    std::filesystem::remove(path.toUtf8(), ignored);
    undoPreset = nullptr;
    undoTarget = nullptr;
}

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
        // Only the part before the first slash counts: an icon text of "Drums/Kick" becomes
        // "Drums". Without a slash find gives npos and substr keeps the whole text.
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
            // One trailing s is cut so that a plural entry meets a singular icon name: entry
            // "Guitars" becomes "Guitar" and is found in icon text "Guitar Amp". The search is
            // case-sensitive, and the first hit in list order wins.
            if (!name.empty() && name.back() == 's')
                name.pop_back();
            if (!name.empty() && iconText.find(name) != std::string::npos)
            {
                match = i;
                break;
            }
        }
    }
    setOwn(kPresetCategory, match, true);
}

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
            // Ends a running audition before the tab changes; going through the parameter with
            // update set leads to the branch below that restores.
            setOwn(kAuditionPreset, 0, true);
            selectCategory(button.tab);
            setOwn(kShowPanel, value.asInt(), false);
            return true;
        }
    if (name == kAuditionPreset)
    {
        if (intOf(kAuditionPreset) != 0)
            startAudition();
        else
            endAudition(true);
        return true;
    }
    if (name == kLoadSelectedPreset)
    {
        if (isAuditioning())
        {
            // The preset is already loaded, so keeping it only means dropping the undo state. This
            // comes before the parameter goes to 0, so a later endAudition(true) finds nothing to
            // restore.
            endAudition(false);
            setOwn(kAuditionPreset, 0, false);
        }
        else
            loadPreset();
        return true;
    }
    return KVBrowserComponent::paramChanged(parameter);
}

// Loads again without storing again, so the undo file keeps the state from before the first load.
void KVNextBrowserComponent::onRemoteFocusChanged()
{
    if (isAuditioning())
        loadPreset();
}

void KVNextBrowserComponent::notify(ISubject* subject, IMessage& message)
{
    KVBrowserComponent::notify(subject, message);
    bool fromInspector = false;
    for (const SharedPtr<Component>& inspector : inspectors)
        fromInspector = fromInspector || subject == static_cast<ISubject*>(inspector.get());
    if (!fromInspector || message.getID() != "propertyChanged" || intOf(kShowPanel) == 0)
        return;
    // The audition ends first, so that its undo reaches the old target before the category follows
    // the inspector's new state.
    setOwn(kAuditionPreset, 0, true);
    matchCategory();
}

} // namespace Vantorin::Quillon
