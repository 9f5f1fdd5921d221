/*
 * Supplies the default task description and the shared formatting that puts a URL's file name into
 * a text template.
 */
#include "framework/module/tasks/filetask.h"

#include "platform/zyktext/variant.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_ABSTRACT_HIDDEN(FileTask, Object)

void FileTask::getDescription(String& text) const
{
    // Clears what the caller's string held before.
    text.empty();
}

String FileTask::formatText(const String& format) const
{
    return formatWithItemName(format, sourceUrl);
}

String formatWithItemName(const String& format, const IUrl& url)
{
    String name;
    url.getName(name, true);
    String text;
    text.appendFormat(format, Variant(name));
    return text;
}

} // namespace Zyk
