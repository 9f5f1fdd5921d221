/*
 * Availability changes and errors become closures holding copies of their ids and texts, turned
 * into listener or reporter calls only when run takes the queue. The queueing methods do not lock:
 * their caller must hold the lock, whereas run takes it itself.
 */
#include "platform/qxnet/notifications.h"

namespace Vantorin::QX
{

namespace
{
const char* textOrNull(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}
} // namespace

void Notifications::serverAvailable(int32 id, const ServerText& text, INetworkListener* only,
                                    std::function<bool(int32)> isKnown)
{
    calls.push_back(
        [this, id, text, only, isKnown = std::move(isKnown)]
        {
            ServerDescriptor descriptor;
            // The descriptor points into the closure's own strings, which die with run's batch, so
            // a listener must copy what it keeps.
            descriptor.title = text.title.c_str();
            descriptor.type = text.type.c_str();
            descriptor.modelClassId = textOrNull(text.modelClassId);
            descriptor.identifier = text.identifier.c_str();
            descriptor.flags = text.flags;
            {
                std::lock_guard guard(lock);
                if (!isKnown(id))
                    return; // gone before it could be announced
            }
            listeners.forEach(
                [&](INetworkListener* listener)
                {
                    // only is compared, never dereferenced, so a listener removed before this call
                    // runs is simply not reached.
                    if (!only || listener == only)
                        listener->serverAvailable(id, &descriptor);
                });
        });
}

void Notifications::serverUnavailable(int32 id)
{
    calls.push_back(
        [this, id]
        { listeners.forEach([id](INetworkListener* listener) { listener->serverUnavailable(id); }); });
}

void Notifications::error(int32 code, const std::string& serverName, uint16 key)
{
    calls.push_back(
        [this, code, serverName, key]
        {
            NetworkErrorReport report;
            report.code = code;
            report.text = serverName.c_str();
            report.key = key;
            reporters.forEach([&report](INetworkErrorReporter* reporter) { reporter->reportError(&report); });
        });
}

void Notifications::post(std::function<void()> call)
{
    calls.push_back(std::move(call));
}

void Notifications::run()
{
    // A call may queue further calls: they land in the emptied queue and wait for the next run, so
    // this loop always ends.
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard guard(lock);
        batch.swap(calls);
    }
    for (auto& call : batch)
        call();
}

} // namespace Vantorin::QX
