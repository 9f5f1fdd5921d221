// SettingsListener: the base of objects that keep their state in a settings document (the
// file browser's tab states, a panel's layout). A subclass writes restore and flush; the
// document tells it to restore when it registers and whenever the document is read, and to
// flush before the document is written and when it unregisters. The document does not count
// its listeners: a listener removes itself before it goes. Main thread only.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "framework/core/settings/settings.h"

namespace Zyk
{

class SettingsListener : public Object, public ISettingsListener
{
public:
    // Answers ISettingsListener, then what Object answers.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)
};

} // namespace Zyk
