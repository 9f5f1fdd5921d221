/*
 * Fills a Url with the protocol, host name and path in turn.
 */
#include "framework/module/objects/packageurl.h"

namespace Zyk
{

PackageUrl::PackageUrl(const String& packageID, const String& path, int32 type)
{
    setProtocol(kProtocol);
    setHostName(packageID);
    descend(path, type);
}

} // namespace Zyk
