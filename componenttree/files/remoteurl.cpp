/*
 * Builds device file URLs with the server id as decimal host text, and reads it back.
 */
#include "componenttree/files/remoteurl.h"

namespace Vantorin::QX
{

RemoteUrl::RemoteUrl(Zyk::int32 serverId, const Zyk::String& path, Zyk::int32 type)
{
    setProtocol(Zyk::String(kScheme));
    Zyk::String host;
    host.appendIntValue(serverId);
    setHostName(host);
    setPath(path, type);
}

Zyk::int32 RemoteUrl::getServerId(const Zyk::IUrl& url)
{
    Zyk::int64 id = 0;
    const Zyk::String& host = url.getHostName();
    // Tested in 64 bits, so a host of 4294967297 gives 0 and is not wrapped to 1.
    if (host.isEmpty() || !host.getIntValue(id) || id < INT32_MIN || id > INT32_MAX)
        return 0;
    return Zyk::int32(id);
}

} // namespace Vantorin::QX
