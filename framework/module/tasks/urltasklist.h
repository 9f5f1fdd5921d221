// UrlTaskList: a task list over a set of URLs that does one thing to each of them. So far the
// one mode is kDelete: each URL's file (or folder, with everything in it) is removed. A failure
// is collected as "Could not delete <name>" for the task's error text.
#pragma once

#include "framework/module/tasks/tasklist.h"

namespace Zyk
{

struct IUrl;

class UrlTaskList : public TaskList
{
public:
    enum Mode : int32
    {
        kDelete = 2,
    };

    explicit UrlTaskList(int32 mode) : mode(mode) {}

    // Adds a task for the URL; false in a mode that has no task.
    bool addUrl(const IUrl& url);
    bool isEmpty() const { return countTasks() == 0; }

private:
    int32 mode;
};

} // namespace Zyk
