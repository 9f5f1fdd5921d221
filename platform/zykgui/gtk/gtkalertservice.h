// The desktop's alert service: every alert and question is a modal GTK message dialog over the
// active window, and the dialog's response is the answer. Installed as the GUI library's alert
// service when the GTK back end starts (GetAlertService then answers it); the application title
// and the notification icon stay with the service it replaced, so a title given before the
// back end started is kept. The dialog runs GTK's loop on the main thread until it is answered;
// an alert from another thread shows there once the loop runs, and a question from another
// thread is declined (the caller cannot wait for the main thread safely).
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zykgui/dialogs/ialertservice.h"

namespace Zyk
{

class GtkAlertService final : public Uncounted<IAlertService>
{
public:
    // Never destroyed: modules may show alerts while the process ends.
    static GtkAlertService& instance();
    // Makes this the library's alert service; a second call changes nothing.
    void install();

    // IAlertService
    tresult showAlert(const uchar16* text, int32 kind) override;
    int32 ask(const uchar16* text, int32 buttons) override;
    void setTitle(const uchar16* title) override { previous().setTitle(title); }
    void getTitle(uchar16* buffer, int32 size) override { previous().getTitle(buffer, size); }
    void setNotifyIcon(IUnknown* icon) override { previous().setNotifyIcon(icon); }
    IUnknown* getNotifyIcon() override { return previous().getNotifyIcon(); }

private:
    GtkAlertService() = default;

    IAlertService* replaced = nullptr; // the service before install; keeps title and icon
    IAlertService& previous();
};

} // namespace Zyk
