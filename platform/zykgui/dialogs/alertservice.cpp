/*
 * Takes alerts and questions without showing anything: valid alerts and questions go into the
 * inherited script record, which also supplies the reply to a question. The title and the notify
 * icon are merely kept for later reading, under a lock that the recording calls don't take.
 */
#include "platform/zykgui/dialogs/alertservice.h"

#include "platform/zyktext/string.h"

#include <algorithm>

namespace Zyk
{

HeadlessAlertService& HeadlessAlertService::instance()
{
    static HeadlessAlertService* service = new HeadlessAlertService;
    return *service;
}

tresult HeadlessAlertService::showAlert(const uchar16* text, int32 kind)
{
    if (!text || kind < kInformation || kind > kError)
        return kResultFailed;
    record.record(kind, String(text).toUtf8());
    return kResultOk;
}

int32 HeadlessAlertService::ask(const uchar16* text, int32)
{
    // A null text still counts as a question: it is recorded as empty and takes an answer, whereas
    // showAlert refuses null and records nothing.
    return record.recordAndAnswer(kQuestion, text ? String(text).toUtf8() : std::string());
}

void HeadlessAlertService::setTitle(const uchar16* newTitle)
{
    std::lock_guard<std::mutex> guard(lock);
    title = newTitle ? std::u16string(newTitle) : std::u16string();
}

void HeadlessAlertService::getTitle(uchar16* buffer, int32 size)
{
    if (!buffer || size <= 0)
        return;
    std::lock_guard<std::mutex> guard(lock);
    // size includes the terminator: with size 4, a title of ten units is cut to three and
    // buffer[3] becomes 0.
    size_t length = std::min(title.size(), size_t(size - 1));
    std::copy_n(title.data(), length, buffer);
    buffer[length] = 0;
}

void HeadlessAlertService::setNotifyIcon(IUnknown* icon)
{
    SharedPtr<IUnknown> previous(icon);
    {
        std::lock_guard<std::mutex> guard(lock);
        std::swap(previous, notifyIcon);
    }
    // The old icon is released outside the lock: its destructor may call back.
}

IUnknown* HeadlessAlertService::getNotifyIcon()
{
    std::lock_guard<std::mutex> guard(lock);
    return notifyIcon.get();
}

} // namespace Zyk
