// KVMixerSettings ("mixersettings"): the panel preferences that belong to this computer but are
// kept per mixer: "faderlink" (a linked partner's fader follows), "faderlocate" (letting go of
// a fader asks the mixer to locate it) and "peakhold" (the meters hold their peaks). It loads
// them from the file "settings" in the user's settings folder below "Vantorin/Korvia NX/Local"
// and a folder named after the mixer component when it starts, applies each change at once and
// writes the file again after each change.
//
// Each panel keeps its own switches: the channel strips of a mixer read fader link and fader
// locate from their own mixer's settings, so two open panels may differ. Peak hold acts on the
// parent mixer component's own strips.
//
// The mixer's name comes from the network, so it names the folder only when it is one plain
// path segment; any other name (empty, ".", "..", or holding "/", "\" or NUL) is replaced by
// "mixer-" and the hex of its hash. The file is replaced safely: a failed write is logged and
// leaves the previous file as it was.
//
// Created by the mixer component as its child; written on the main thread. The two switches are
// also read where the mixer's own changes arrive (the network library's thread), hence atomic.
#pragma once

#include "framework/components/component.h"

#include <atomic>

namespace Zyk
{
class Url;
}

namespace Vantorin::Quillon
{

class KVMixerSettings : public Zyk::Component
{
    ZYK_DECLARE_CLASS(KVMixerSettings, Zyk::Component)

    // The component's name among the mixer component's children.
    static constexpr const char* kName = "mixersettings";

    enum Tag : Zyk::int32
    {
        kTagFaderLink = 0,
        kTagFaderLocate = 1,
        kTagPeakHold = 2,
    };

    KVMixerSettings();
    KVMixerSettings(const KVMixerSettings& other);

    Object* clone() const override { return new KVMixerSettings(*this); }

    // The switches this mixer's channel strips read.
    bool isFaderLinkOn() const { return faderLinkOn.load(std::memory_order_relaxed); }
    bool isFaderLocateOn() const { return faderLocateOn.load(std::memory_order_relaxed); }

    // The folder a mixer of that name keeps its settings in, below the "Local" folder.
    static Zyk::String getFolderName(const Zyk::String& mixerName);
    // The settings file of the parent mixer component; false without one.
    bool getSettingsUrl(Zyk::Url& url) const;
    // Writes the storable parameters (nothing while loading); false when the file could not be
    // written, which is logged and keeps the previous file.
    bool save();

    // Loads the file (a missing one leaves the initial values), then starts the children.
    Zyk::tresult initialize(Zyk::IUnknown* context) override;
    bool paramChanged(Zyk::IParameter* parameter) override;

private:
    bool loading = false;
    std::atomic<bool> faderLinkOn{false};
    std::atomic<bool> faderLocateOn{false};

    void load();
};

} // namespace Vantorin::Quillon
