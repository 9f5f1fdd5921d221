/*
 * Passes framework alerts and questions to the GUI alert service, with the severity chosen by the
 * method called.
 */
#include "framework/components/application/alert.h"

#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

// ask returns the service's answer unconverted, so the build must fail if the two constants
// differ.
static_assert(Alert::kConfirm == IAlertService::kAnswerConfirm);

void Alert::info(const String& text)
{
    GetAlertService().showAlert(text.getChars(), IAlertService::kInformation);
}

void Alert::warn(const String& text)
{
    GetAlertService().showAlert(text.getChars(), IAlertService::kWarning);
}

void Alert::error(const String& text)
{
    GetAlertService().showAlert(text.getChars(), IAlertService::kError);
}

int32 Alert::ask(const String& text, int32 buttons)
{
    return GetAlertService().ask(text.getChars(), buttons);
}

} // namespace Zyk
