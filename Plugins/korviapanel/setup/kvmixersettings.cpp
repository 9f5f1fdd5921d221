/*
 * Keeps three on/off settings for a mixer panel and stores them as JSON in a folder chosen by the
 * mixer's name. A change reaches paramChanged, which mirrors the fader flags into atomics or
 * passes peak hold to the panel, and then saves. initialize reads the file back, with the loading
 * flag holding off saves meanwhile. The object must already be the child of a MixerPanel when it
 * is initialised: without one it has no file, so nothing is loaded or saved.
 */
#include "Plugins/korviapanel/setup/kvmixersettings.h"

#include "Plugins/korviapanel/model/mixerpanel.h"
#include "framework/core/archives/attributes.h"
#include "framework/core/archives/jsonarchive.h"
#include "framework/core/archives/storage.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/settings/logevent.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/isystem.h"
#include "platform/zyksystem/safefilewriter.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/variant.h"

#include <cstdio>

namespace Vantorin::Quillon
{

using namespace Zyk;

ZYK_DEFINE_CLASS_ABSTRACT(KVMixerSettings, Component)

namespace
{

constexpr const char* kLocalFolders[] = {"Vantorin", "Korvia NX", "Local"};
constexpr char kFileName[] = "settings";
// Written in full beside the settings file, then renamed over it.
constexpr char kFolderHashPrefix[] = "mixer-";
constexpr int32 kFolderPathBytes = 4096;
// Three integers: a longer file is no settings file of ours.
constexpr uint32 kMaxFileEntries = 64;

// Tells whether a mixer's name can serve as one folder name. "." and ".." would lead to another
// folder, and a separator would split the name into several.
bool isPlainSegment(const String& name)
{
    if (name.isEmpty() || name == String(".") || name == String(".."))
        return false;
    for (int32 i = 0; i < name.length(); ++i)
    {
        const uchar16 c = name.charAt(i);
        // Both kinds of slash are refused on every platform. The loop goes by length, so it also
        // sees a NUL in the middle and what follows it.
        if (c == 0 || c == uchar16('/') || c == uchar16('\\'))
            return false;
    }
    return true;
}

} // namespace

KVMixerSettings::KVMixerSettings() : Component(String(kName))
{
    ParamContainer& params = getParams();
    IParameter* faderLink = params.addInteger(0, 1, "faderlink", kTagFaderLink);
    IParameter* faderLocate = params.addInteger(0, 1, "faderlocate", kTagFaderLocate);
    IParameter* peakHold = params.addInteger(0, 1, "peakhold", kTagPeakHold);
    for (IParameter* parameter : {faderLink, faderLocate, peakHold})
        parameter->setState(IParameter::kStorable, true);
    // The initial value takes effect without writing a file.
    loading = true;
    // Set with notification, so that paramChanged brings faderLocateOn into line with the
    // parameter.
    faderLocate->setValue(Variant(int32(1)), true);
    loading = false;
}

// Atomics cannot be copied, so the two flags start from the values read out of the other object.
KVMixerSettings::KVMixerSettings(const KVMixerSettings& other)
    : Component(other), faderLinkOn(other.isFaderLinkOn()), faderLocateOn(other.isFaderLocateOn())
{
}

// The result must depend on the name alone, or the settings would not be found again. "Stage"
// stays "Stage", while "A/B" becomes "mixer-" followed by eight hex digits.
String KVMixerSettings::getFolderName(const String& mixerName)
{
    if (isPlainSegment(mixerName))
        return mixerName;
    // The UTF-16 text itself is hashed, so a NUL inside the name counts too.
    const uint32 hash = Hash(0, mixerName.getChars(), mixerName.length() * int32(sizeof(uchar16)));
    // Eight digits for 32 bits plus the terminating NUL; the format pads with zeros, so the length
    // is fixed.
    char hex[9];
    std::snprintf(hex, sizeof(hex), "%08x", unsigned(hash));
    String folder(kFolderHashPrefix);
    folder.append(hex);
    return folder;
}

bool KVMixerSettings::getSettingsUrl(Url& url) const
{
    ObjectNode* parent = getParent();
    if (!MixerPanel::of(parent))
        return false;
    char folder[kFolderPathBytes] = {};
    // An empty path counts as a failure too, since the folders below would otherwise be appended
    // to nothing.
    if (GetSystem().getLocation(folder, kFolderPathBytes, ISystem::kSettingsFolder) != kResultOk ||
        !folder[0])
        return false;
    url.fromUtf8Path(folder, IUrl::kFolder);
    for (const char* segment : kLocalFolders)
        url.descend(String(segment), IUrl::kFolder);
    url.descend(getFolderName(parent->getName()), IUrl::kFolder);
    url.descend(String(kFileName), IUrl::kFile);
    return true;
}

tresult KVMixerSettings::initialize(IUnknown* context)
{
    // The stored values are in place before the base class initialises. A failed load does not
    // fail the initialisation.
    load();
    return Component::initialize(context);
}

void KVMixerSettings::load()
{
    Url url;
    if (!getSettingsUrl(url))
        return;
    auto stream =
        SharedPtr<IStream>::adopt(GetFileSystem().openStream(NativeUrl(url), IFileSystem::kOpenModeRead));
    if (!stream)
        return; // the first start: the initial values hold
    auto list = makeShared<Attributes>();
    JsonArchive archive(*stream, nullptr, CString());
    archive.setMaxEntries(kMaxFileEntries);
    // Text that parses but whose top level is not an object is turned down as well, before any
    // parameter has been touched.
    if (!archive.loadAttributes(CString(), *list) || !archive.loadedAnObject())
    {
        String path;
        url.getNativePath(path);
        String message("Mixer settings file \"");
        message.append(path).append("\" is no settings document; the initial settings are in use.");
        LogEvent(message, 1).log();
        return;
    }
    // The earlier state is put back afterwards instead of plain false, so a load inside another
    // guarded section does not lift that guard. Without the flag, a change notified during loading
    // could write the file while only some values have been read.
    const bool wasLoading = loading;
    loading = true;
    Component::load(Storage(*list, &archive));
    loading = wasLoading;
}

bool KVMixerSettings::paramChanged(IParameter* parameter)
{
    if (!parameter)
        return false;
    Variant value;
    parameter->getValue(value);
    const bool on = value.asInt() > 0;
    switch (parameter->getTag())
    {
    case kTagFaderLink:
        // Relaxed order is enough because the flag stands alone: no other data is handed over
        // through it.
        faderLinkOn.store(on, std::memory_order_relaxed);
        break;
    case kTagFaderLocate:
        faderLocateOn.store(on, std::memory_order_relaxed);
        break;
    case kTagPeakHold:
        // There may be no panel yet, as during construction; the parameter then just keeps its
        // value.
        if (MixerPanel* panel = MixerPanel::of(getParent()))
            panel->setPeakHold(on);
        break;
    default:
        break;
    }
    // The result is not passed on: a setting takes effect even if its file cannot be written.
    save();
    return true;
}

bool KVMixerSettings::save()
{
    // Reports success, because holding back the write during loading is intended and not a
    // failure.
    if (loading)
        return true;
    Url url;
    if (!getSettingsUrl(url))
        return false;
    SafeFileWriter file{NativeUrl(url)};
    bool written = false;
    if (IStream* stream = file.getStream())
    {
        auto list = makeShared<Attributes>();
        JsonArchive archive(*stream, nullptr, CString());
        Component::save(Storage(*list, &archive));
        written = archive.saveAttributes(CString(), *list);
    }
    // Commits only a document that was written in full. Otherwise the writer goes out of scope
    // uncommitted and the earlier file stays, as the message says.
    if (written && file.commit())
        return true;
    String path;
    url.getNativePath(path);
    String message("Mixer settings file \"");
    message.append(path).append("\" could not be written; the previous file is kept.");
    LogEvent(message, 1).log();
    return false;
}

} // namespace Vantorin::Quillon
