// The key-binding editor on the desktop (kKeyBindingEditorClassID): a modal dialog listing every
// command that has keys (its category, its name and its keys as the menus show them, "Ctrl+T")
// from the command table. The keys are read, not changed, here: the dialog ends with nothing to
// save, so runModal answers "not accepted" and the user's key mapping stays as it is.
// Main thread only.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zykgui/windows/iguiclasses.h"

namespace Zyk
{

class GtkKeyBindingEditor final : public RefCounted<IKeyBindingEditor>
{
public:
    static constexpr int32 kNothingChanged = 1;

    int32 runModal() override;
};

IUnknown* createGtkKeyBindingEditor();

} // namespace Zyk
