// NativeUrl: hands a Url to the system library, whose file system, file utilities and file-type
// registry read the plain record SystemUrl rather than the framework's objects. A short-lived
// holder on the caller's stack: the record points into the texts it keeps.
#pragma once

#include "framework/core/files/url.h"
#include "platform/zyksystem/ifilesystem.h"

namespace Zyk
{

// A Url as the plain record of the system library (UTF-8 texts), valid while this lives.
class NativeUrl
{
public:
    explicit NativeUrl(const IUrl& url);
    NativeUrl(const NativeUrl&) = delete;
    NativeUrl& operator=(const NativeUrl&) = delete;

    const SystemUrl& get() const { return record; }
    operator const SystemUrl&() const { return record; }

private:
    MutableCString protocol;
    MutableCString host;
    MutableCString path;
    SystemUrl record;
};

} // namespace Zyk
