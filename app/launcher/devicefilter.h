// DeviceFilter: decides which launcher entries are listed. A device that the network announces
// and that is also connected locally (FireWire, USB or Thunderbolt) under the same identifier is
// listed once, as the local entry; a network entry without an identifier is always listed.
//
// A child of the launcher, which it serves; main thread only.
#pragma once

#include "framework/components/application/iobjectfilter.h"
#include "framework/components/component.h"

namespace Vantorin::QX
{

class ControlPanelManager;

class DeviceFilter : public Zyk::Component, public Zyk::IObjectFilter
{
public:
    static constexpr const char* kName = "DeviceFilter";

    explicit DeviceFilter(ControlPanelManager* launcher);

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Component)

    // IObjectFilter
    bool accept(Zyk::IUnknown* object) override;

private:
    ControlPanelManager* launcher; // not counted: the launcher owns the filter
};

} // namespace Vantorin::QX
