// The system library's IFileUtilities. Internal; reached through GetFileUtilities.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/ifileutilities.h"

#include <string>

namespace Zyk
{

class FileUtilities final : public Uncounted<IFileUtilities>
{
public:
    // Never destroyed: modules may still use it while the process ends.
    static FileUtilities& instance();

    tresult makeUniqueName(char* buffer, int32 size, IFileSystem& fileSystem, const SystemUrl& url,
                           bool forceSuffix) override;
    int32 makeLegalFileName(uchar16* text, int32 length) override;
    tresult copyStream(IStream& destination, IStream& source) override;
};

// The rule of makeLegalFileName on a UTF-8 name.
std::string legalFileNameUtf8(const std::string& name);

} // namespace Zyk
