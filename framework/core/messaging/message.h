// Message: the framework's message object. An identifier ("changed", "destroyed",
// "valueChanged" ...) with up to eight Variant arguments, passed to observers through the
// system signal handler: on the stack for an immediate signal, on the heap for a deferred
// signal or a post, after which the signal handler owns it and the message holds its string and
// object arguments. Script-readable (the identifier and the arguments), so script observers can
// look into the messages they receive.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

class Message : public Object, public IMessage
{
    ZYK_DECLARE_CLASS(Message, Object)
public:
    static constexpr int32 kMaxArgs = 8;

    explicit Message(const char* id = nullptr);
    // Shares the identifier's buffer when it has one (an interned constant): a message sent
    // thousands of times then copies no text.
    explicit Message(const CString& id);
    Message(const char* id, const Variant& arg0);
    Message(const char* id, const Variant& arg0, const Variant& arg1);
    Message(const char* id, const Variant& arg0, const Variant& arg1, const Variant& arg2);
    // The other's identifier and its first eight arguments at most.
    explicit Message(const IMessage& other);
    Message(const Message& other);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    // IMessage
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return argCount; }
    const Variant& getArg(int32 index) const override;

    // Appends an argument; false when eight are there already.
    bool appendArg(const Variant& value);
    // Makes every borrowed string and object argument held. A message kept for later delivery
    // must not point into texts and objects that its builder lets go meanwhile; copies keep
    // the borrowed form, so only the message handed to the signal handler pays for this.
    void holdArguments();

    // Gives this heap message to the signal handler, which delivers it to target's notify on
    // the main thread after delay milliseconds (0: next pump; -1: next pump, ahead of the rest)
    // and releases it. The caller's reference passes to the handler. The arguments are held
    // from then on (holdArguments).
    void post(IObserver* target, int32 delay = 0);

    Object* clone() const override;
    // Script access: properties "id" and "argCount", methods "getArg" and "getArgCount".
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, IMessage& call) override;

private:
    MutableCString id;
    int32 argCount = 0;
    Variant args[kMaxArgs];
};

// The message's identifier equals id byte for byte; null counts as "".
bool isMessage(const IMessage& message, const char* id);
// The message's argument; an empty value for an index out of range.
inline const Variant& getArg(const IMessage& message, int32 index)
{
    return message.getArg(index);
}

} // namespace Zyk
