/*
 * Runs the module's root component through start and stop, and loads the strings and the theme
 * that belong to the application. The kernel hooks registered here lead to startRuntime and
 * stopRuntime, which work on the single instance. String tables, object URLs and themes are all
 * keyed by the application id. It therefore has to be set before anything is loaded, and stay the
 * same until the theme is unloaded.
 */
#include "framework/components/runtimeenvironment.h"

#include "framework/core/archives/attributes.h"
#include "framework/core/files/nativeurl.h"
#include "framework/core/files/url.h"
#include "framework/core/messaging/message.h"
#include "framework/core/objects/kernel.h"
#include "framework/core/text/localstring.h"
#include "platform/zykgui/themes/ithememanager.h"
#include "platform/zykgui/zykgui.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/ilocalemanager.h"
#include "platform/zyksystem/zyksystem.h"

#include <dlfcn.h>

#include <string>
#include <vector>

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT(RuntimeEnvironment, Component)

namespace
{

constexpr int32 kRuntimePriority = 900;

// The root exists before the kernel runs its hooks.
[[maybe_unused]] const bool rootBuilt = (RuntimeEnvironment::instance(), true);
// Definitions in one file are initialised in order, so the root is complete before either hook
// object is built. Destruction runs in reverse, so it also outlives both.
const KernelInitializer runtimeInitializer(&RuntimeEnvironment::startRuntime, kRuntimePriority, "Runtime");
const KernelTerminator runtimeTerminator(&RuntimeEnvironment::stopRuntime, kRuntimePriority);

} // namespace

RuntimeEnvironment& RuntimeEnvironment::instance()
{
    // A function-local static is built on first use, so static initialisers in other files may
    // call instance before this file's own have run.
    static RuntimeEnvironment root;
    return root;
}

RuntimeEnvironment::RuntimeEnvironment() : Component(String("root")) {}

bool RuntimeEnvironment::startRuntime()
{
    RuntimeEnvironment& root = instance();
    return root.initialize(static_cast<IComponent*>(&root)) == kResultOk;
}

void RuntimeEnvironment::stopRuntime()
{
    // The order matters: observers hear "destroyed" after termination but while the children are
    // still attached. The root itself has static storage and is not deleted here.
    RuntimeEnvironment& root = instance();
    root.terminate();
    Message destroyed("destroyed");
    root.signal(destroyed);
    root.removeAll();
}

tresult RuntimeEnvironment::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IApplicationInfo, iid, object)
    return Component::queryInterface(iid, object);
}

void RuntimeEnvironment::getApplicationInfo(ApplicationInfo& info)
{
    // The id is appended below, not assigned; without this reset a reused structure would keep its
    // old id in front of the new one.
    info = ApplicationInfo();
    info.id.appendCString(kEncodingASCII, applicationId.str());
    info.title = getDisplayTitle();
    info.version = version;
    info.company = company;
}

bool RuntimeEnvironment::loadStrings(const Attributes* variables)
{
    // The texts live in these lists until the locale manager has taken its copies.
    std::vector<MutableCString> names;
    std::vector<MutableCString> values;
    int32 count = variables ? variables->countAttributes() : 0;
    // Both vectors get their full size up front because list keeps raw pointers into their
    // strings. Growing them inside the loop could move the strings and leave those pointers
    // dangling.
    names.resize(size_t(count));
    values.resize(size_t(count));
    std::vector<TranslationVariable> list;
    for (int32 i = 0; i < count; ++i)
    {
        String text;
        // A skipped attribute leaves its slots unused, so list can be shorter than count and its
        // own size is what gets passed on.
        if (!variables->getAttributeName(names[size_t(i)], i))
            continue;
        variables->getString(names[size_t(i)], text);
        values[size_t(i)] = MutableCString(text, kEncodingUTF8);
        list.push_back({names[size_t(i)].str(), values[size_t(i)].str()});
    }
    ITranslationTable* table = GetLocaleManager().loadStrings(
        Kernel::getModuleReference(), applicationId.str(), list.data(), int32(list.size()));
    // Without a new table the one loaded before stays installed.
    if (!table)
        return true;
    // The new load is obtained before the old one is given back, so the member accounts for one
    // load at a time.
    if (loadedStrings)
        GetLocaleManager().unloadStrings(loadedStrings);
    loadedStrings = table;
    LocalString::setStringTable(table);
    return true;
}

void RuntimeEnvironment::unloadStrings()
{
    if (!loadedStrings)
        return;
    // Localised strings let go of the table before the locale manager takes it back.
    LocalString::resetStringTable();
    GetLocaleManager().unloadStrings(loadedStrings);
    loadedStrings = nullptr;
}

void RuntimeEnvironment::getObjectUrl(Url& url, const String& path) const
{
    String host;
    host.appendCString(kEncodingASCII, applicationId.str());
    url.setProtocol(String("object"));
    url.setHostName(host);
    url.setPath(path, IUrl::kFile);
}

namespace
{

// The file of the module that carries this copy of the framework (the program or a plug-in).
std::string getModuleFile()
{
    // dladdr reports which loaded image contains the anchor's address, so a plug-in gets its own
    // file and not the program's. A path that is not absolute is refused, because existsAt drops
    // the leading slash.
    Dl_info info{};
    static const int anchor = 0;
    if (!dladdr(&anchor, &info) || !info.dli_fname || info.dli_fname[0] != '/')
        return {};
    return info.dli_fname;
}

// The text behind url.path lives in urlPath, so the caller has to keep both. "/opt/app/x.theme"
// becomes "opt/app/x.theme". The folder form is tried first, and on success url keeps the type
// that matched.
bool existsAt(const std::string& native, std::string& urlPath, SystemUrl& url)
{
    urlPath = native.substr(1);
    url = SystemUrl();
    url.protocol = "file";
    url.path = urlPath.c_str();
    url.type = SystemUrl::kFolder;
    if (GetFileSystem().fileExists(url))
        return true;
    url.type = SystemUrl::kFile;
    return GetFileSystem().fileExists(url);
}

} // namespace

bool RuntimeEnvironment::loadTheme(const IUrl& location)
{
    const std::string extension = std::string(".") + GetThemeManager().getThemeExtension();
    NativeUrl given(location);
    // Together with given, this owns text that chosen refers to, so both have to live until the
    // load below.
    std::string urlPath;
    SystemUrl chosen = given.get();
    bool found = !location.isEmpty() &&
                 (GetFileSystem().fileExists(given.get()) ||
                  [&]
                  {
                      // The location also counts as present when it exists under the other type;
                      // chosen keeps the type it was given with.
                      SystemUrl folder = given.get();
                      folder.type = folder.type == SystemUrl::kFolder ? SystemUrl::kFile : SystemUrl::kFolder;
                      return GetFileSystem().fileExists(folder);
                  }());
    const std::string module = found ? std::string() : getModuleFile();
    if (!found && !module.empty())
    {
        // "<folder>/<name>.so" looks for "<folder>/<name>.theme", as a folder or a package.
        const size_t slash = module.rfind('/');
        // For "/opt/app/editor.so" the stem "editor.so" is cut at its last dot to "editor", and
        // the theme extension is added. A name whose only dot comes first, such as ".editor", is
        // kept whole.
        std::string stem = module.substr(slash + 1);
        const size_t dot = stem.rfind('.');
        if (dot != std::string::npos && dot > 0)
            stem.resize(dot);
        found = existsAt(module.substr(0, slash + 1) + stem + extension, urlPath, chosen);
    }
    if (!found)
    {
        urlPath = "default" + extension;
        chosen = SystemUrl();
        chosen.protocol = "resource";
        chosen.host = applicationId.str();
        chosen.path = urlPath.c_str();
    }
    ITheme* loaded = nullptr;
    if (GetThemeManager().loadTheme(&loaded, chosen, applicationId.str(), nullptr) != kResultOk)
    {
        const char* reason = GetThemeManager().getLastError();
        themeError = reason ? reason : "";
        return false;
    }
    themeError.clear();
    // Replaced only after a successful load; adopt takes over the reference that loadTheme handed
    // out without counting it again.
    theme = SharedPtr<ITheme>::adopt(loaded);
    return true;
}

void RuntimeEnvironment::unloadTheme()
{
    // With no theme held, the error text of a failed load is kept.
    if (!theme)
        return;
    // The module's own reference goes first, then the manager unloads by id, which has to be the
    // id used for loading.
    theme.reset();
    themeError.clear();
    GetThemeManager().unloadTheme(applicationId.str());
}

} // namespace Zyk
