// RemoteUrl: the name of a file or folder stored on a device, reached through the remote file
// commands: scheme "qxnet", the server id as the host, the item's path on the device
// (qxnet://17/presets/scene1). A query may follow the path (a rename's new name).
#pragma once

#include "framework/core/files/url.h"

namespace Vantorin::QX
{

class RemoteUrl : public Zyk::Url
{
public:
    static constexpr const char* kScheme = "qxnet";

    RemoteUrl(Zyk::int32 serverId, const Zyk::String& path, Zyk::int32 type = kFile);

    // The host read as a server id; 0 when it is not a decimal number in range.
    static Zyk::int32 getServerId(const Zyk::IUrl& url);
};

} // namespace Vantorin::QX
