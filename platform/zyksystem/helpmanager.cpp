/*
 * Turns a topic name into the native path of a page in the resource folder and passes it to the
 * desktop opener, or, in the headless form, records the request and returns the scripted answer.
 * Both forms put topic names through one check, so they refuse the same malformed names. Desktop
 * context help is simply the contents topic, while the headless form records it as its own kind
 * with an empty text.
 */
#include "platform/zyksystem/helpmanager.h"

#include "platform/zyksystem/ifilesystem.h"
#include "platform/zyksystem/systemshell.h"
#include "platform/zyksystem/zyksystem.h"

#include <cstring>
#include <vector>

namespace Zyk
{

namespace
{

constexpr int32 kMaxPathBytes = 4096;

// Null and empty are ruled out first, so strchr and strcmp never see a null pointer.
bool isTopicName(const char* topic)
{
    return topic && *topic && !std::strchr(topic, '/') && std::strcmp(topic, ".") != 0 &&
           std::strcmp(topic, "..") != 0;
}

} // namespace

DesktopHelpManager& DesktopHelpManager::instance()
{
    // Never deleted, so the reference stays valid even while static objects are being destroyed at
    // exit.
    static DesktopHelpManager* manager = new DesktopHelpManager;
    return *manager;
}

std::string DesktopHelpManager::getTopicPath(const char* topic)
{
    if (!isTopicName(topic))
        return std::string();
    const std::string page = std::string("help/") + topic + ".html";
    SystemUrl url;
    url.protocol = "resource";
    url.path = page.c_str();
    std::vector<char> buffer(kMaxPathBytes);
    if (GetFileSystem().getNativePath(buffer.data(), int32(buffer.size()), url) != kResultOk)
        return std::string();
    return buffer.data();
}

bool DesktopHelpManager::showContextHelp()
{
    return showHelpTopic(kContentsTopic);
}

bool DesktopHelpManager::showHelpTopic(const char* topic)
{
    const std::string path = getTopicPath(topic);
    if (path.empty())
    {
        DebugPrintCString("### Warning: no help page for the topic\n");
        return false;
    }
    return DesktopOpener::instance().open(path.c_str());
}

HeadlessHelpManager& HeadlessHelpManager::instance()
{
    static HeadlessHelpManager* manager = new HeadlessHelpManager;
    return *manager;
}

bool HeadlessHelpManager::showContextHelp()
{
    return record.recordAndAnswer(kContextHelpRequest, std::string()) != 0;
}

bool HeadlessHelpManager::showHelpTopic(const char* topic)
{
    if (!isTopicName(topic))
        return false;
    return record.recordAndAnswer(kTopicRequest, topic) != 0;
}

} // namespace Zyk
