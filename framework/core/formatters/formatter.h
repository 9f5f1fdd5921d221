// Formatter objects: a parameter's value (a Variant) to the text the user reads, and back.
// Parameters hold one; the component tree creates one by name for each parameter whose model
// gives "units". Names are looked up among the registrars ("System.Percent", "Media.SampleRate")
// and then among the portable formatters ("freq", "freq/off"), which are wrapped into adapters
// that know the parameter's range.
//
// Registrars register during static initialisation, before any lookup; formatters are called on
// the thread that shows or edits the parameter.
#pragma once

#include "framework/core/objects/unknown.h"
#include "platform/base/iformatter.h"
#include "platform/zyktext/cstring.h"

namespace Core
{
class Formatter;
}

namespace Zyk
{

class String;
class Variant;

// The range of the parameter a formatter shows, for texts at its ends ("off").
struct IFormatterRange : IUnknown
{
    // Integers and floats are taken as numbers, any other value as 0.
    virtual void setRange(const Variant& minimum, const Variant& maximum) = 0;

    // {B273E100-D284-4E07-8DC7-5747BD464D1A}
    ZYK_DECLARE_IID(0xB273E100, 0xD284, 0x4E07, 0x8D, 0xC7, 0x57, 0x47, 0xBD, 0x46, 0x4D, 0x1A)
};

// Base of the formatter objects: reference counted from 1, answering IFormatter. Prints and
// reads nothing by itself.
class Formatter : public Unknown, public IFormatter
{
public:
    // factoryName: a static text, or null for a formatter made directly.
    explicit Formatter(const char* factoryName = nullptr) : factoryName(factoryName) {}

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    int32 getFlags() override { return 0; }
    bool printString(String&, const Variant&) override { return false; }
    bool scanString(Variant&, const String&) override { return false; }
    const char* getFactoryName() override { return factoryName; }

private:
    const char* factoryName;
};

// A static record that creates formatters of one name. Each enters itself in the process-wide
// registry by its name when it is constructed (a later one of the same name is left out);
// registrars are never freed.
class FormatterRegistrar
{
public:
    // name: a static text.
    explicit FormatterRegistrar(const char* name);
    FormatterRegistrar(const FormatterRegistrar&) = delete;
    FormatterRegistrar& operator=(const FormatterRegistrar&) = delete;

    const char* getName() const { return name; }
    // A new formatter (one reference for the caller) whose factory name is this name, or null.
    virtual IFormatter* create() const = 0;

    // A new formatter of that name (one reference for the caller): the first registrar of the
    // name (byte-wise, case-sensitive), else an adapter of the portable formatter of the name
    // (composite names included). Null for an unknown or empty name.
    static IFormatter* createFormatter(const CString& name);

protected:
    ~FormatterRegistrar() = default;

private:
    const char* name;
};

// Registers formatter class F under a name; F is constructed with the name as factory name.
template <class F>
class FormatterRegistrarOf final : public FormatterRegistrar
{
public:
    using FormatterRegistrar::FormatterRegistrar;
    IFormatter* create() const override { return new F(getName()); }
};

// A formatter object over a portable formatter, which it shares and does not own. Its range is
// 0 to 1 until setRange.
class PortableFormatterAdapter final : public Formatter, public IFormatterRange
{
public:
    explicit PortableFormatterAdapter(Core::Formatter* formatter);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    // The portable formatter's answer: false when it wrote nothing.
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
    void setRange(const Variant& minimum, const Variant& maximum) override;

    // Size of the buffer a portable formatter prints into.
    static constexpr int32 kPrintBufferSize = 4096;

private:
    Core::Formatter* formatter;
    float range[2] = {0.f, 1.f};
};

} // namespace Zyk
