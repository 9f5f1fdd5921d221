// The headless alert service: shows nothing, records every alert and question (kind and UTF-8
// text) and answers questions from its script (IScriptedService). The library's alert service
// until a desktop back end installs its own. Process-wide; any thread.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zykgui/dialogs/ialertservice.h"
#include "platform/zyksystem/scriptedservice.h"

#include <mutex>
#include <string>

namespace Zyk
{

class HeadlessAlertService final
    : public ScriptedService<Uncounted<IAlertService, IScriptedService>, IAlertService::kAnswerDecline>
{
public:
    // Never destroyed: modules may still show alerts while the process ends.
    static HeadlessAlertService& instance();

    // IAlertService
    tresult showAlert(const uchar16* text, int32 kind) override;
    int32 ask(const uchar16* text, int32 buttons) override;
    void setTitle(const uchar16* title) override;
    void getTitle(uchar16* buffer, int32 size) override;
    void setNotifyIcon(IUnknown* icon) override;
    IUnknown* getNotifyIcon() override;

private:
    HeadlessAlertService() = default;

    std::mutex lock; // title and icon
    std::u16string title;
    SharedPtr<IUnknown> notifyIcon;
};

} // namespace Zyk
