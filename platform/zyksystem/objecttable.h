// The system library's IObjectTable. Internal; reached through GetObjectTable.
#pragma once

#include "platform/base/refcounted.h"
#include "platform/zyksystem/iobjecttable.h"

#include <mutex>
#include <string>
#include <vector>

namespace Zyk
{

class ObjectTable final : public Uncounted<IObjectTable>
{
public:
    static ObjectTable& instance();

    tresult registerObject(IUnknown* object, const UIDBytes& id, const char* name, int32 flags) override;
    tresult unregisterObject(IUnknown* object) override;
    IUnknown* getObjectByName(const char* name) override;
    IUnknown* getObjectByID(const UIDBytes& id) override;
    IUnknown* getObjectByUrl(const char* url) override;

    // The name an "object" URL stands for; false for other protocols or an empty path.
    static bool getUrlName(const char* url, std::string& name);

private:
    struct Entry
    {
        IUnknown* object;
        IUnknown* identity; // the object's IUnknown answer, so any of its parts unregisters it
        UIDBytes id;
        std::string name;
        int32 flags;
    };

    std::mutex lock;
    std::vector<Entry> entries;
};

} // namespace Zyk
