// The record and the answer queue behind every IScriptedService: header-only, so that each
// layer's headless service (alerts in the GUI library, the shell and help in the system
// library) keeps its own. Thread-safe: a request may come from any thread.
#pragma once

#include "platform/zyksystem/iscriptedservice.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace Zyk
{

class ScriptedRecord
{
public:
    explicit ScriptedRecord(int32 firstDefault) : firstDefault(firstDefault), defaultAnswer(firstDefault) {}

    // Records a request that takes no answer.
    void record(int32 kind, std::string text)
    {
        std::lock_guard<std::mutex> guard(lock);
        requests.push_back({kind, std::move(text)});
    }
    // Records a request and hands out its answer.
    int32 recordAndAnswer(int32 kind, std::string text)
    {
        std::lock_guard<std::mutex> guard(lock);
        requests.push_back({kind, std::move(text)});
        if (answers.empty())
            return defaultAnswer;
        int32 answer = answers.front();
        answers.pop_front();
        return answer;
    }

    int32 count() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return int32(requests.size());
    }
    tresult get(int32 index, int32& kind, char* buffer, int32 size) const
    {
        std::lock_guard<std::mutex> guard(lock);
        if (index < 0 || size_t(index) >= requests.size())
            return kResultFalse;
        const Request& request = requests[size_t(index)];
        kind = request.kind;
        if (buffer && size > 0)
        {
            size_t length = std::min(request.text.size(), size_t(size - 1));
            std::memcpy(buffer, request.text.data(), length);
            buffer[length] = 0;
        }
        return kResultOk;
    }
    void queue(int32 answer)
    {
        std::lock_guard<std::mutex> guard(lock);
        answers.push_back(answer);
    }
    void setDefault(int32 answer)
    {
        std::lock_guard<std::mutex> guard(lock);
        defaultAnswer = answer;
    }
    void reset()
    {
        std::lock_guard<std::mutex> guard(lock);
        requests.clear();
        answers.clear();
        defaultAnswer = firstDefault;
    }

private:
    struct Request
    {
        int32 kind;
        std::string text;
    };

    mutable std::mutex lock;
    const int32 firstDefault;
    int32 defaultAnswer;
    std::vector<Request> requests;
    std::deque<int32> answers;
};

// A headless service's IScriptedService, answered from its own record: Base lists
// IScriptedService among its interfaces, and kFirstDefault is the answer given while nothing is
// queued (and again after a reset).
template <class Base, int32 kFirstDefault>
class ScriptedService : public Base
{
public:
    int32 countRequests() override { return record.count(); }
    tresult getRequest(int32 index, int32& kind, char* buffer, int32 size) override
    {
        return record.get(index, kind, buffer, size);
    }
    void queueAnswer(int32 answer) override { record.queue(answer); }
    void setDefaultAnswer(int32 answer) override { record.setDefault(answer); }
    void resetScript() override { record.reset(); }

protected:
    ScriptedRecord record{kFirstDefault};
};

} // namespace Zyk
