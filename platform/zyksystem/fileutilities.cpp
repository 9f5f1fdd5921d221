/*
 * Makes file names legal, finds names not yet taken in a folder, and copies one stream into
 * another. Legal names hold no control characters or reserved punctuation and fit a limit counted
 * in UTF-8 bytes, whether the text arrives as UTF-8 or UTF-16. The search for a free name looks at
 * the disk itself when the URL has a native path, and otherwise asks the file system it was given.
 */
#include "platform/zyksystem/fileutilities.h"

#include "platform/zyksystem/systeminfo.h"
#include "platform/zyksystem/zyksystem.h"

#include <climits>
#include <cstring>
#include <sys/stat.h>

namespace Zyk
{

namespace
{

// Numbering starts at 2 and stops below this, so the last suffix tried is " (9999)".
constexpr int32 kMaxUniqueTries = 10000;
constexpr int32 kCopyChunkBytes = 64 * 1024;

bool isIllegalInName(uint32 c)
{
    // strchr narrows its argument to a char, so without the test against 0x80 the unit 0x012F
    // would match '/' (0x2F). The test also leaves the bytes of multi-byte UTF-8 characters alone.
    return c < 0x20 || c == 0x7F || (c < 0x80 && std::strchr("/\\:*?\"<>|", int(c)));
}

// UTF-8 bytes of one UTF-16 unit (surrogates count two bytes each, four for the pair).
int32 utf8Bytes(uchar16 c)
{
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c >= 0xD800 && c < 0xE000)
        return 2;
    return 3;
}

bool existsAnything(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a link whose target is gone still counts as a taken name.
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

std::string legalFileNameUtf8(const std::string& name)
{
    std::string result = name;
    for (char& c : result)
        if (isIllegalInName(uint8(c)))
            c = '_';
    if (result == ".")
        result = "_";
    else if (result == "..")
        result = "__";
    if (result.size() > std::size_t(IFileUtilities::kMaxNameBytes))
    {
        std::size_t cut = IFileUtilities::kMaxNameBytes;
        // result[cut] is the first byte to be dropped. While it is a continuation byte the cut
        // would split a character, so it moves back to that character's first byte.
        while (cut > 0 && (uint8(result[cut]) & 0xC0) == 0x80)
            --cut;
        result.resize(cut);
    }
    return result;
}

FileUtilities& FileUtilities::instance()
{
    static FileUtilities* utilities = new FileUtilities;
    return *utilities;
}

tresult FileUtilities::makeUniqueName(char* buffer, int32 size, IFileSystem& fileSystem, const SystemUrl& url,
                                      bool forceSuffix)
{
    if (!buffer || size <= 0)
        return kResultFailed;
    // A file system without native paths (a package) answers for its own names.
    char native[PATH_MAX];
    const bool isNative = fileSystem.getNativePath(native, sizeof(native), url) == kResultOk;
    std::string path = isNative ? std::string(native) : std::string(url.path);
    auto exists = [&](const std::string& candidate)
    {
        if (isNative)
            return existsAnything(candidate);
        SystemUrl member = url;
        member.path = candidate.c_str();
        return fileSystem.fileExists(member);
    };
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in a slash leaves no name to work on.
    if (name.empty())
        return kResultFailed;
    if (!forceSuffix && !exists(path))
        return copyText(buffer, size, name);

    std::string stem = name, extension;
    std::size_t dot = name.rfind('.');
    // A leading dot starts no extension: ".profile" becomes ".profile (2)", while "a.tar.gz"
    // becomes "a.tar (2).gz". A folder "v1.2" becomes "v1.2 (2)".
    if (url.type != SystemUrl::kFolder && dot != std::string::npos && dot > 0)
    {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    for (int32 n = 2; n < kMaxUniqueTries; ++n)
    {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
        // Later numbers are never shorter, so no further candidate would fit either.
        if (candidate.size() > std::size_t(kMaxNameBytes))
            return kResultFailed;
        if (!exists(folder + candidate))
            return copyText(buffer, size, candidate);
    }
    return kResultFailed;
}

// Works in place and returns the length to keep, which is shorter when the byte limit cuts the
// text. No terminator is written, so the caller must use the returned length.
int32 FileUtilities::makeLegalFileName(uchar16* text, int32 length)
{
    if (!text || length <= 0)
        return 0;
    int32 bytes = 0;
    for (int32 i = 0; i < length; ++i)
    {
        // A high surrogate is counted together with the unit after it, as four bytes, so the limit
        // cannot cut between the two halves.
        int32 units = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < length) ? 2 : 1;
        int32 size = units == 2 ? 4 : utf8Bytes(text[i]);
        if (bytes + size > kMaxNameBytes)
        {
            length = i;
            break;
        }
        bytes += size;
        if (units == 1 && isIllegalInName(text[i]))
            text[i] = u'_';
        i += units - 1;
    }
    if (length == 1 && text[0] == u'.')
        text[0] = u'_';
    else if (length == 2 && text[0] == u'.' && text[1] == u'.')
        text[0] = text[1] = u'_';
    return length;
}

tresult FileUtilities::copyStream(IStream& destination, IStream& source)
{
    char chunk[kCopyChunkBytes];
    for (;;)
    {
        int32 count = source.read(chunk, sizeof(chunk));
        if (count <= 0)
            return kResultOk;
        // A short write ends the copy as a failure, and what was written before it stays in the
        // destination.
        if (destination.write(chunk, count) != count)
            return kResultFailed;
    }
}

IFileUtilities& GetFileUtilities()
{
    return FileUtilities::instance();
}

} // namespace Zyk
