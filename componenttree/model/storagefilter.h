// The storage filter of a component tree: decides, per node and per parameter, what a node's
// save, load and reset (ConsoloComponent) touch. kind is "Component" for a node (name: the
// node's name in ASCII) and "Parameter" for a parameter (name: its name); object is the node or
// the parameter. The mixer panel's filters derive from StorageFilter; the clipboard item hands
// its filter to the storage under the context key "filter". Main thread.
#pragma once

#include "framework/core/objects/metaclass.h"
#include "platform/zyktext/cstring.h"

namespace Vantorin::QX
{

struct IStorageFilter : Zyk::IUnknown
{
    virtual bool acceptLoad(const Zyk::CString& kind, const Zyk::CString& name, Zyk::IUnknown* object) = 0;
    virtual bool acceptSave(const Zyk::CString& kind, const Zyk::CString& name, Zyk::IUnknown* object) = 0;
    virtual bool acceptReset(const Zyk::CString& kind, const Zyk::CString& name, Zyk::IUnknown* object) = 0;

    // {89794C6C-86B4-4566-8F63-38C1D4DE5AA6}
    ZYK_DECLARE_IID(0x89794C6C, 0x86B4, 0x4566, 0x8F, 0x63, 0x38, 0xC1, 0xD4, 0xDE, 0x5A, 0xA6)
};

// The base of filters: a framework object that answers IStorageFilter, so that it can travel as
// an object value in an archive's context; subclasses decide.
class StorageFilter : public Zyk::Object, public IStorageFilter
{
    ZYK_DECLARE_CLASS(StorageFilter, Zyk::Object)

    static constexpr const char* kComponentKind = "Component";
    static constexpr const char* kParameterKind = "Parameter";
    // The key of the filter in an archive's context list.
    static constexpr const char* kContextKey = "filter";

    Zyk::tresult queryInterface(const Zyk::UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Zyk::Object)
};

} // namespace Vantorin::QX
