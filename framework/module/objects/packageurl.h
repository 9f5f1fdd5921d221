// PackageUrl: the address of a file inside a package, "package://<package id>/<path>". The
// package's members are reached through its own file system, which checks that the URL names
// that package.
#pragma once

#include "framework/core/files/url.h"

namespace Zyk
{

class PackageUrl : public Url
{
public:
    static constexpr const char* kProtocol = "package";

    // type: IUrl::kFile, kFolder or kDetect, as Url::descend takes it.
    PackageUrl(const String& packageID, const String& path, int32 type = kFile);
};

} // namespace Zyk
