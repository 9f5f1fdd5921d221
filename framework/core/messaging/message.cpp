/*
 * Carries an identifier and a bounded list of arguments to observers, and answers scripts through
 * the property and method tables. Arguments are stored as given, borrowed or held; post turns the
 * borrowed ones into held ones before the signal handler takes the message. Asking for an argument
 * that is not there yields an empty value, so observers need not check the count first.
 */
#include "framework/core/messaging/message.h"

#include "platform/zyksystem/isignalhandler.h"
#include "platform/zyksystem/zyksystem.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

ZYK_DEFINE_CLASS_HIDDEN(Message, Object)

namespace
{

const MethodDefinition kMessageMethods[] = {
    {"getArg", "index: int", "variant"}, {"getArgCount", nullptr, "int"}, {nullptr, nullptr, nullptr}};
const PropertyDefinition kMessageProperties[] = {
    {"id", VariantData::kString, "string"}, {"argCount", VariantData::kInt, "int"}, {nullptr, 0, nullptr}};

// getArg returns a reference, so the empty value has to outlive the call; one static instance
// serves every message.
const Variant& emptyVariant()
{
    static const Variant empty{};
    return empty;
}

} // namespace

ZYK_DEFINE_CLASS_METHODS(Message, kMessageMethods)
ZYK_DEFINE_CLASS_PROPERTIES(Message, kMessageProperties)

Message::Message(const char* id) : id(id) {}

Message::Message(const CString& id) : id(id) {}

Message::Message(const char* id, const Variant& arg0) : id(id)
{
    appendArg(arg0);
}

Message::Message(const char* id, const Variant& arg0, const Variant& arg1) : id(id)
{
    appendArg(arg0);
    appendArg(arg1);
}

Message::Message(const char* id, const Variant& arg0, const Variant& arg1, const Variant& arg2) : id(id)
{
    appendArg(arg0);
    appendArg(arg1);
    appendArg(arg2);
}

Message::Message(const IMessage& other) : id(other.getID())
{
    // Reads through the interface, since the other message may be of another class and carry more
    // arguments than fit here.
    int32 count = other.getArgCount();
    for (int32 i = 0; i < count && i < kMaxArgs; ++i)
        appendArg(other.getArg(i));
}

Message::Message(const Message& other) : Object(other), IMessage(), id(other.id), argCount(other.argCount)
{
    for (int32 i = 0; i < argCount; ++i)
        args[i] = other.args[i];
}

tresult Message::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IMessage, iid, object)
    return Object::queryInterface(iid, object);
}

const Variant& Message::getArg(int32 index) const
{
    if (index < 0 || index >= argCount)
        return emptyVariant();
    return args[index];
}

bool Message::appendArg(const Variant& value)
{
    if (argCount >= kMaxArgs)
        return false;
    args[argCount++] = value;
    return true;
}

void Message::holdArguments()
{
    for (int32 i = 0; i < argCount; ++i)
        if (args[i].getType() == VariantData::kString || args[i].getType() == VariantData::kObject)
            args[i].share();
}

void Message::post(IObserver* target, int32 delay)
{
    // Holding comes first: after postMessage the message belongs to the handler, which may release
    // it, so nothing here may touch it any more.
    holdArguments();
    GetSignalHandler().postMessage(target, this, delay);
}

Object* Message::clone() const
{
    return new Message(*this);
}

bool Message::getProperty(Variant& value, const CString& name)
{
    if (name == "id")
    {
        // Held, because the String built here is a temporary that a borrowed variant would
        // outlive.
        value = Variant::held(String(id.str()));
        return true;
    }
    if (name == "argCount")
    {
        value = Variant(argCount);
        return true;
    }
    return Object::getProperty(value, name);
}

bool Message::setProperty(const CString& name, const Variant& value)
{
    if (name == "id")
    {
        String text;
        value.toString(text);
        id = MutableCString(text, kEncodingASCII);
        return true;
    }
    return Object::setProperty(name, value);
}

bool Message::invokeMethod(Variant& result, IMessage& call)
{
    if (call.getID() == "getArg")
    {
        // The script call is itself a message, so the wanted index arrives as its first argument.
        result = getArg(call.getArg(0).asInt());
        return true;
    }
    if (call.getID() == "getArgCount")
    {
        result = Variant(argCount);
        return true;
    }
    return Object::invokeMethod(result, call);
}

bool isMessage(const IMessage& message, const char* id)
{
    return message.getID() == id;
}

} // namespace Zyk
