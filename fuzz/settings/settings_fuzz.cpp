// The settings document read from its file: a "Settings" element with its name, version and
// language, and the sections, each a "path" with an unnamed list of values, as the XML archive
// reads them from any text. The document loads with the checks of the input's first byte (name,
// version, language) over a document that holds a section already.
//
// A refused document changes nothing: the name, the version and the sections stay as they were.
// A loaded one passed its checks (the name and version asked for), holds no more sections than
// the text could describe, finds each of them by its name, and comes back the same from the
// file it is saved to: name, version, and the sections' names in order with or without values.
// The same entry replays the corpus in core_tests.
#include "framework/core/archives/attributes.h"
#include "framework/core/files/url.h"
#include "framework/core/settings/settings.h"
#include "platform/zyktext/string.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#ifdef ZYK_FUZZ_REPLAY
#define ZYK_FUZZ_ENTRY ZykFuzzSettings
#else
#define ZYK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace
{

using namespace Zyk;
namespace fs = std::filesystem;

constexpr int32 kVersion = 3;
const char* const kName = "Consolo";
const char* const kKeptSection = "Kept/Window";

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A folder of this process's own for the document and its copy, removed at exit.
struct ScratchFolder
{
    fs::path path = fs::temp_directory_path() / ("zyk-settings-fuzz-" + std::to_string(::getpid()));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

Url urlOf(const fs::path& path)
{
    Url url;
    url.setNativePath(String::fromUTF8(path.c_str()), IUrl::kFile);
    return url;
}

std::string nameOf(const Settings& settings, int32 index)
{
    const Settings::Section* section = settings.getSectionAt(index);
    check(section != nullptr);
    return section->getName().toUtf8();
}

} // namespace

extern "C" int ZYK_FUZZ_ENTRY(const uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    static ScratchFolder folder;
    const fs::path document = folder.path / "document.settings";
    const fs::path copy = folder.path / "copy.settings";
    std::ofstream(document, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));

    const int32 flags = data[0] & (Settings::kCheckName | Settings::kCheckVersion | Settings::kCheckLanguage);
    XmlSettings settings(String(kName), kVersion);
    settings.setFlags(flags);
    settings.getSectionAttributes(String(kKeptSection)).setInt("width", 800);
    if (!settings.loadFile(urlOf(document)))
    {
        check(settings.getName() == String(kName) && settings.getVersion() == kVersion);
        check(settings.countSections() == 1 && nameOf(settings, 0) == kKeptSection);
        check(settings.getSectionAttributes(String(kKeptSection)).getInt64("width") == 800);
        return 0;
    }
    if (flags & Settings::kCheckName)
        check(settings.getName() == String(kName));
    if (flags & Settings::kCheckVersion)
        check(settings.getVersion() == kVersion);
    check(std::size_t(settings.countSections()) <= size);
    for (int32 i = 0; i < settings.countSections(); ++i)
    {
        Settings::Section* section = settings.getSectionAt(i);
        check(section != nullptr);
        Settings::Section* found = settings.getSection(section->getName(), false);
        check(found != nullptr && found->getName() == section->getName());
    }

    check(settings.saveFile(urlOf(copy)));
    XmlSettings again;
    again.setFlags(0);
    check(again.loadFile(urlOf(copy)));
    check(again.getName() == settings.getName());
    check(again.getVersion() == settings.getVersion());
    check(again.countSections() == settings.countSections());
    for (int32 i = 0; i < settings.countSections(); ++i)
    {
        check(nameOf(again, i) == nameOf(settings, i));
        const Attributes* before = settings.getSectionAt(i)->getAttributes();
        const Attributes* after = again.getSectionAt(i)->getAttributes();
        check((before && !before->isEmpty()) == (after && !after->isEmpty()));
    }
    return 0;
}
