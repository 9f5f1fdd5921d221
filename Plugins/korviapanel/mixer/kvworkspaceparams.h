// KVWorkspaceParams: the custom parameters of the mixer panels' workspace, published in the
// object table as "Workspace/Korvia/Korvia/CustomParams" while a panel runs. Its one parameter
// is "WindowHeight", a stepped integer from 0 to the last of the window heights the panel's
// theme offers (its resource "WindowHeights": one "Height" item per step, lowest first, and
// the step a window starts at as the resource's attribute "default"). A panel's window takes
// the height of the current step, so stepping the setting resizes every panel window; the
// window size guard steps it down when a window does not fit its monitor.
//
// Shared by the panels of the module: the first panel that starts makes and publishes it, the
// last one that goes takes it back. Without the theme's heights there is nothing to publish.
// Main thread only.
#pragma once

#include "framework/components/component.h"

#include <vector>

namespace Vantorin::Quillon
{

class KVWorkspaceParams : public Zyk::Component
{
    ZYK_DECLARE_CLASS(KVWorkspaceParams, Zyk::Component)

    static constexpr const char* kObjectName = "Workspace/Korvia/Korvia/CustomParams";
    static constexpr const char* kWindowHeightParam = "WindowHeight";
    static constexpr const char* kHeightsResource = "WindowHeights";
    static constexpr Zyk::int32 kWindowHeightTag = 1;

    // The published parameters, made and published on the first call; null when the theme
    // offers no window heights. Each holder keeps them published.
    static Zyk::SharedPtr<KVWorkspaceParams> share();

    // The heights from the theme, lowest first.
    explicit KVWorkspaceParams(std::vector<Zyk::int32> heights, Zyk::int32 defaultStep);
    ~KVWorkspaceParams() override;
    KVWorkspaceParams(const KVWorkspaceParams&) = delete;
    KVWorkspaceParams& operator=(const KVWorkspaceParams&) = delete;
    Object* clone() const override { return nullptr; }

    Zyk::IParameter* getWindowHeight() const { return windowHeight; }
    // The window height of the current step, of the lowest and of the highest, in pixels.
    Zyk::int32 getWindowPixels() const;
    Zyk::int32 getLowestPixels() const { return heights.front(); }
    Zyk::int32 getHighestPixels() const { return heights.back(); }

private:
    std::vector<Zyk::int32> heights;
    Zyk::IParameter* windowHeight = nullptr; // own parameter
    bool published = false;
};

} // namespace Vantorin::Quillon
