/*
 * Converts the parts of a URL to UTF-8 and points a plain record at them; types other than folder
 * become file.
 */
#include "framework/core/files/nativeurl.h"

namespace Zyk
{

NativeUrl::NativeUrl(const IUrl& url)
    : protocol(url.getProtocol(), kEncodingUTF8), host(url.getHostName(), kEncodingUTF8),
      path(url.getPath(), kEncodingUTF8)
{
    record.protocol = protocol.str();
    record.host = host.str();
    record.path = path.str();
    record.type = url.getType() == IUrl::kFolder ? SystemUrl::kFolder : SystemUrl::kFile;
}

} // namespace Zyk
