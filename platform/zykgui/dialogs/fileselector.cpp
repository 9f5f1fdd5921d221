/*
 * Runs a file selection without a user. A selector collects filters, a proposed name and a folder,
 * and run joins them with the title into one text. The process-wide script records that text and
 * hands back the oldest queued path, which the selector keeps for countPaths and getPath. Paths
 * have to be queued before the run that is to take them, and selectors share the one queue.
 */
#include "platform/zykgui/dialogs/fileselector.h"

#include "platform/base/gccstringwarnings.h"
#include "platform/base/refcounted.h"
#include "platform/zykgui/dialogs/ifileselector.h"
#include "platform/zykgui/windows/guiclassfactory.h"
#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/ifiletyperegistry.h"
#include "platform/zyksystem/scriptedservice.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace Zyk
{

namespace
{

class SelectorScript final : public ScriptedService<Uncounted<IScriptedService>, 0>
{
public:
    static SelectorScript& instance()
    {
        static SelectorScript* script = new SelectorScript; // selectors may run while the process ends
        return *script;
    }

    void resetScript() override
    {
        // The base resets its own part of the script; the queued paths belong to this class and
        // have to be dropped separately, or a later run would still take them.
        ScriptedService::resetScript();
        std::lock_guard<std::mutex> guard(lock);
        paths.clear();
    }
    void queuePath(const char* path)
    {
        std::lock_guard<std::mutex> guard(lock);
        paths.emplace_back(path ? path : "");
    }
    // Records the request and hands out the next path (empty: canceled).
    std::string answer(int32 mode, const std::string& text)
    {
        // Recorded before the queue is looked at, so a canceled run leaves its request in the
        // record too.
        record.record(mode, text);
        std::lock_guard<std::mutex> guard(lock);
        if (paths.empty())
            return {};
        std::string path = std::move(paths.front());
        paths.pop_front();
        return path;
    }

private:
    std::mutex lock;
    std::deque<std::string> paths;
};

class HeadlessFileSelector final : public RefCounted<IFileSelector>
{
public:
    ZYK_BEGIN_GCC12_STRING_BUILDING
    void addFilter(const FileTypeInfo& type) override
    {
        // Adding "xml" and then "txt" gives "xml,txt". A missing extension counts as empty, so
        // after "xml" it leaves "xml,".
        extensions += (extensions.empty() ? "" : ",") + std::string(type.extension ? type.extension : "");
    }
    ZYK_END_GCC12_STRING_BUILDING
    void setInitialFolder(const SystemUrl& url) override { folder = std::string("/") + url.path; }
    void setFileName(const uchar16* name) override { fileName = String(name).toUtf8(); }
    bool run(int32 mode, const uchar16* title) override
    {
        // Cleared first, so that a canceled run doesn't leave the path of an earlier one behind.
        // Filters, name and folder stay set for the next run.
        chosen.clear();
        std::string text = String(title).toUtf8() + "|" + fileName + "|" + extensions;
        if (!folder.empty())
            text += "|" + folder;
        std::string path = SelectorScript::instance().answer(mode, text);
        if (path.empty())
            return false;
        chosen.push_back(std::move(path));
        return true;
    }
    int32 countPaths() override { return int32(chosen.size()); }
    tresult getPath(int32 index, char* buffer, int32 size) override
    {
        if (index < 0 || size_t(index) >= chosen.size())
            return kResultFalse;
        const std::string& path = chosen[size_t(index)];
        // The terminator needs room as well: "/tmp/a.xml" has 10 bytes and so needs a size of at
        // least 11. A path that doesn't fit is refused whole, never cut.
        if (!buffer || size <= 0 || path.size() >= size_t(size))
            return kResultFailed;
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        return kResultOk;
    }

private:
    std::string extensions;
    std::string fileName;
    std::string folder;
    std::vector<std::string> chosen;
};

} // namespace

IScriptedService& GetHeadlessFileSelectorScript()
{
    return SelectorScript::instance();
}

void QueueHeadlessFileSelection(const char* path)
{
    SelectorScript::instance().queuePath(path);
}

IUnknown* createHeadlessFileSelector()
{
    return new HeadlessFileSelector;
}

} // namespace Zyk
