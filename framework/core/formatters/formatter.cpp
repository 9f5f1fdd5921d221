/*
 * Creates formatters by name. Registrars enter themselves in a shared map as they are constructed,
 * and createFormatter looks there first, then among the portable formatters, which it wraps in an
 * adapter. The adapter translates between variants and strings on one side and floats and
 * character buffers on the other.
 */
#include "framework/core/formatters/formatter.h"

#include "framework/core/portable/formatter.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace Zyk
{

namespace
{

// By name (the registrars' static texts): a mixer's model asks for a formatter for each of
// thousands of parameters. Registration order decides between equal names: the first
// registered wins.
std::unordered_map<std::string_view, const FormatterRegistrar*>& registrars()
{
    // Built on the first call, so registrars in different source files can register during static
    // initialization in whatever order they are constructed.
    static std::unordered_map<std::string_view, const FormatterRegistrar*> byName;
    return byName;
}

} // namespace

//------------------------------------------------------------------------------------------------
// Formatter
//------------------------------------------------------------------------------------------------

tresult Formatter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IFormatter, iid, object)
    return Unknown::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------------
// FormatterRegistrar
//------------------------------------------------------------------------------------------------

FormatterRegistrar::FormatterRegistrar(const char* name) : name(name ? name : "")
{
    // emplace leaves an existing entry alone, which is what lets the first registration win. The
    // map holds a view of the name and a plain pointer, so both must outlive their use.
    registrars().emplace(this->name, this);
}

IFormatter* FormatterRegistrar::createFormatter(const CString& name)
{
    const char* text = name.str();
    // A null name is looked up as "", because a string_view must not be built from a null pointer.
    const auto found = registrars().find(text ? text : "");
    if (found != registrars().end())
        return found->second->create();
    Core::Formatter* portable = Core::Formatter::findFormatter(text);
    // The adapter's constructor reads the formatter's name, so null has to be turned away before
    // it.
    if (!portable)
        return nullptr;
    return new PortableFormatterAdapter(portable);
}

//------------------------------------------------------------------------------------------------
// PortableFormatterAdapter
//------------------------------------------------------------------------------------------------

PortableFormatterAdapter::PortableFormatterAdapter(Core::Formatter* formatter)
    : Formatter(formatter->getName()), formatter(formatter)
{
}

tresult PortableFormatterAdapter::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IFormatterRange, iid, object)
    return Formatter::queryInterface(iid, object);
}

bool PortableFormatterAdapter::printString(String& text, const Variant& value)
{
    // Filled with zeros, so the buffer reads as an empty text if print writes nothing. The
    // caller's text is replaced even when print reports failure.
    std::vector<char> buffer(kPrintBufferSize, 0);
    Core::Formatter::Data data;
    data.text = buffer.data();
    data.textSize = kPrintBufferSize;
    data.value = value.asFloat();
    data.range = range;
    const bool printed = formatter->print(data);
    text = String(buffer.data());
    return printed;
}

bool PortableFormatterAdapter::scanString(Variant& value, const String& text)
{
    // One more than the length, for the terminating NUL.
    const int32 size = text.length() + 1;
    std::vector<char> ascii(std::size_t(size), 0);
    text.toASCII(ascii.data(), size);
    Core::Formatter::Data data;
    data.text = ascii.data();
    data.textSize = -1;
    data.value = 0.f;
    data.range = range;
    if (!formatter->scan(data))
        return false;
    // Reached only after a successful scan; on failure the caller's value is untouched.
    value = Variant(data.value);
    return true;
}

void PortableFormatterAdapter::setRange(const Variant& minimum, const Variant& maximum)
{
    // Both bounds are narrowed to float and handed over with later prints and scans, so set the
    // range before converting.
    range[0] = minimum.asFloat();
    range[1] = maximum.asFloat();
}

} // namespace Zyk
