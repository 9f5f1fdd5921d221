// KVMixerSettings ("mixersettings"): the panel preferences that belong to this computer but are
// kept per mixer: "faderlink" (a linked partner's fader follows), "faderlocate" (letting go of
// a fader asks the mixer to locate it) and "peakhold" (the meters hold their peaks). It loads
// them from the file "settings" in the user's settings folder below "Vantorin/Korvia NX/Local"
// and a folder named after the mixer component when it starts, applies each change at once and
// writes the file again after each change.
//
// The fader-link and fader-locate switches are process-wide: every channel strip of every open
// panel reads them. Peak hold acts on the parent mixer component's own strips.
//
// The mixer's name comes from the network, so it names the folder only when it is one plain
// path segment; any other name (empty, ".", "..", or holding "/", "\" or NUL) is replaced by
// "mixer-" and the hex of its hash. The file is replaced safely: a failed write is logged and
// leaves the previous file as it was.
//
// Created by the mixer component as its child; main thread only.
#pragma once

#include "framework/components/component.h"

namespace Zyk
{
class Url;
}

namespace Vantorin::Quillon
{

class KVMixerSettings : public Zyk::Component
{
    ZYK_DECLARE_CLASS(KVMixerSettings, Zyk::Component)

    enum Tag : Zyk::int32
    {
        kTagFaderLink = 0,
        kTagFaderLocate = 1,
        kTagPeakHold = 2,
    };

    KVMixerSettings();
    KVMixerSettings(const KVMixerSettings& other);

    Object* clone() const override { return new KVMixerSettings(*this); }

    // The process-wide switches the channel strips read.
    static bool isFaderLinkOn();
    static bool isFaderLocateOn();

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

    void load();
};

} // namespace Vantorin::Quillon
