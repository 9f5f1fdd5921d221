// IEqSpectrumHost: what an EQ component offers the curve view when it can lay a live spectrum of
// its channel behind the curves. The view asks for it beside IEqEditor; a component without it
// gets curves alone.
#pragma once

#include "dspkit/spectrumconfig.h"
#include "dspkit/spectrumoutput.h"

#include "platform/base/unknown.h"

namespace DSPKit
{

struct IEqSpectrumHost : Zyk::IUnknown
{
    // A second spectrum drawn in the side colour under the first, in spectrum mode 2.
    virtual bool hasSecondSpectrum() = 0;
    // The analysis mode of the spectrum: 0 shows none; below 4 it is drawn as bands or a curve,
    // 4 and above as a scrolling picture.
    virtual int32 getSpectrumMode() = 0;
    // The current spectrum (second false) or the second one; changed tells whether a new frame
    // came since the last call. False when there is nothing to draw.
    virtual bool getSpectrum(SpectrumData& data, bool& changed, bool second) = 0;
    // The spectrum's configuration; false leaves config as it was.
    virtual bool getSpectrumConfig(SpectrumConfig& config) = 0;
    // How many scroll steps one analysis frame is worth; the painter scrolls by its reciprocal.
    virtual int32 getHopMultiple() = 0;
    virtual float getSampleRate() = 0;
    // A view starts (true) or stops (false) showing the spectrum.
    virtual void activateSpectrum(bool on) = 0;

    // {BDF50C7E-5A75-4077-9C45-ACB6F52C49D1}
    ZYK_DECLARE_IID(0xBDF50C7E, 0x5A75, 0x4077, 0x9C, 0x45, 0xAC, 0xB6, 0xF5, 0x2C, 0x49, 0xD1)
};

} // namespace DSPKit
