#include "componenttree/client/serverdescription.h"

#include <cstring>

namespace Vantorin::QX
{

using namespace Zyk;

ZYK_DEFINE_CLASS(ServerDescription, Object)

namespace
{

String textOf(const char* utf8)
{
    return utf8 ? String::fromUTF8(utf8) : String();
}

// A fixed field of the information record: its text ends at the first NUL, and a field that
// holds none ends with the field.
template <size_t N>
String textOfField(const char (&field)[N])
{
    return String::fromUTF8(field, int32(strnlen(field, N)));
}

} // namespace

tresult ServerDescription::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IServerDescription, iid, object)
    return Object::queryInterface(iid, object);
}

void ServerDescription::assign(const ServerDescriptor& descriptor)
{
    title = textOf(descriptor.title);
    version = String();
    const int32 slash = title.lastIndex(String("/"));
    if (slash >= 0)
    {
        version = title.subString(slash + 1);
        title = title.subString(0, slash);
    }
    type = textOf(descriptor.type);
    identifier = textOf(descriptor.identifier);
    modelClassId = UID();
    if (!modelClassId.fromCString(descriptor.modelClassId))
        modelClassId = UID();
    descriptorFlags = descriptor.flags;
}

void ServerDescription::assign(const ServerInfo& info)
{
    infoFlags = info.infoFlags;
    name = textOfField(info.name);
    hostName = textOfField(info.hostName);
    serverKey = info.serverKey;
}

} // namespace Vantorin::QX
