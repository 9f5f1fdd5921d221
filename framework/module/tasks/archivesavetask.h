// The writes of a package save, as small tasks that a package's deferred writer runs when it
// writes their members out, or that run at once (ArchiveHandler::submitTask). Each holds what
// it needs with references until it is destroyed after running. All three report
// ArchiveSaveTask as their run-time class.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "framework/core/objects/object.h"
#include "platform/base/sharedptr.h"
#include "platform/zyksystem/ipackagefile.h"
#include "platform/zyktext/cstring.h"

namespace Zyk
{

class ArchiveHandler;
struct IStorable;

class ArchiveSaveTask : public Object, public IStreamWriteTask
{
    ZYK_DECLARE_CLASS(ArchiveSaveTask, Object)

public:
    // Answers IStreamWriteTask, then Object's interfaces.
    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Object)

    // IStreamWriteTask: kResultOk, or kResultFailed.
    tresult run(IStream* target, IProgressNotify* progress) override;

protected:
    // Writes the member onto target; false when it could not.
    virtual bool write(IStream& target, IProgressNotify* progress);
};

// Saves an object as an XML archive with the handler's context list and name.
class ObjectSaveTask : public ArchiveSaveTask
{
public:
    ObjectSaveTask(ArchiveHandler& handler, const CString& rootName, Object& object);

protected:
    bool write(IStream& target, IProgressNotify* progress) override;

private:
    SharedPtr<ArchiveHandler> handler;
    MutableCString rootName;
    SharedPtr<Object> object;
};

// Saves a storable through its own stream format.
class StorableSaveTask : public ArchiveSaveTask
{
public:
    explicit StorableSaveTask(IStorable& storable);

protected:
    bool write(IStream& target, IProgressNotify* progress) override;

private:
    SharedPtr<IStorable> storable;
};

// Copies a stream, from its start, as it is when the task runs: a memory stream may still be
// filled after the task was submitted.
class StreamCopyTask : public ArchiveSaveTask
{
public:
    explicit StreamCopyTask(IStream& source);

protected:
    bool write(IStream& target, IProgressNotify* progress) override;

private:
    SharedPtr<IStream> source;
};

} // namespace Zyk
