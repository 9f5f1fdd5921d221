/*
 * Implements parameters whose integer value is an index into a list of boxed entries. Changes to
 * the number of entries go through setMax, which keeps the range at 0..count-1, moves the value
 * back inside when needed and signals. Values and texts are translated to and from indices here:
 * toString and fromString consult the formatter and the entries, while selectValue searches by
 * value. The menu variant passes menu extension on to its controller, and the palette variant
 * exposes its palette both as an interface and as a property.
 */
#include "framework/components/listparam.h"
#include "platform/base/icontroller.h"

#include "framework/core/messaging/message.h"
#include "framework/core/objects/boxed.h"
#include "platform/base/iformatter.h"
#include "platform/zyktext/string.h"

namespace Zyk
{

ZYK_DEFINE_CLASS(ListParam, IntParam)
ZYK_DEFINE_CLASS_UID(ListParam, 0x6E4557D2, 0x8482, 0x469E, 0xB5, 0xB0, 0xE6, 0xC9, 0x02, 0xB1, 0xD3, 0x53)
ZYK_DEFINE_CLASS(MenuParam, ListParam)
ZYK_DEFINE_CLASS_UID(MenuParam, 0x5B640B62, 0x3BD9, 0x48F3, 0x8D, 0xCA, 0xAF, 0xC3, 0xCE, 0x91, 0xEA, 0x04)
ZYK_DEFINE_CLASS(PaletteParam, ListParam)
ZYK_DEFINE_CLASS_UID(PaletteParam, 0x77B397AC, 0xFCF6, 0x441F, 0x8D, 0x53, 0xFA, 0x4A, 0x36, 0x4E, 0x31, 0x22)

namespace
{

const String& separatorText()
{
    static const String text = String::constant("-");
    return text;
}

// The object's own text form (empty when it has none).
String textOf(const Object& entry)
{
    String text;
    entry.toString(text, 0);
    return text;
}

} // namespace

// An empty list has the range 0..-1. As boundValue lets min win, the value is 0 even though no
// entry has that index, so readers must expect entryAt to return null.
ListParam::ListParam(const CString& name) : IntParam(0, -1, name) {}

ListParam::ListParam(const ListParam& other) : IntParam(other), IListParam()
{
    // The base copy already brought max and value, so the entries are added directly; insertEntry
    // would call setMax and signal for each one.
    entries.reserve(other.entries.size());
    for (const SharedPtr<Object>& entry : other.entries)
    {
        // The boxed value's own clone drops its display text; keep it.
        if (auto* named = dynamic_cast<const Boxed::VariantWithName*>(entry.get()))
            entries.push_back(
                SharedPtr<Object>::adopt(new Boxed::VariantWithName(named->get(), named->getName())));
        else
            entries.push_back(SharedPtr<Object>::adopt(entry->clone()));
    }
}

ListParam::~ListParam() = default;

tresult ListParam::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IListParam, iid, object)
    return IntParam::queryInterface(iid, object);
}

Object* ListParam::entryAt(int32 index) const
{
    return (index >= 0 && index < int32(entries.size())) ? entries[size_t(index)].get() : nullptr;
}

const String* ListParam::textAt(int32 index) const
{
    Object* entry = entryAt(index);
    return entry && entry->isKindOf(Boxed::String::kClass) ? &static_cast<Boxed::String*>(entry)->get()
                                                           : nullptr;
}

void ListParam::insertEntry(Object* entry, int32 index)
{
    // Adopted at once, so the reference has an owner whichever branch follows.
    auto held = SharedPtr<Object>::adopt(entry);
    if (index < 0 || index >= int32(entries.size()))
        entries.push_back(std::move(held));
    else
        entries.insert(entries.begin() + index, std::move(held));
    // Set after the insertion, so code that reacts to the signal finds an entry at the new max: a
    // third entry makes it 2.
    setMax(Variant(int64(entries.size()) - 1));
}

void ListParam::appendString(const String& text, int32 index)
{
    insertEntry(new Boxed::String(text), index);
}

void ListParam::appendValue(const Variant& value, const String& text, int32 index)
{
    insertEntry(new Boxed::VariantWithName(value, text), index);
}

void ListParam::appendValue(const Variant& value, int32 index)
{
    insertEntry(new Boxed::Variant(value), index);
}

int32 ListParam::indexOf(const Variant& value) const
{
    // The value is boxed because entries compare themselves with objects through equals. The first
    // match wins, so a duplicate further down is not found.
    auto probe = SharedPtr<Boxed::Variant>::adopt(new Boxed::Variant(value));
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->equals(*probe))
            return int32(i);
    return -1;
}

void ListParam::getValueAt(Variant& result, int32 index) const
{
    // Cleared first, so an index outside the list yields an empty value, not what the caller had
    // in it.
    result.clear();
    Object* entry = entryAt(index);
    if (!entry)
        return;
    if (entry->isKindOf(Boxed::Variant::kClass))
        static_cast<Boxed::Variant*>(entry)->getVariant(result);
    else if (entry->isKindOf(Boxed::String::kClass))
        result = Variant::held(static_cast<Boxed::String*>(entry)->get());
    else
        result.setObject(static_cast<IObject*>(entry));
}

bool ListParam::setValueAt(int32 index, const Variant& value)
{
    Object* entry = entryAt(index);
    if (!entry)
        return false;
    if (entry->isKindOf(Boxed::Variant::kClass))
        static_cast<Boxed::Variant*>(entry)->setVariant(value);
    else if (entry->isKindOf(Boxed::String::kClass))
    {
        // A text entry stays a text entry: the number 5 is stored as its text form. Entries that
        // are neither boxed values nor strings are refused.
        String text;
        value.toString(text);
        static_cast<Boxed::String*>(entry)->set(text);
    }
    else
        return false;
    // The selected index does not change here, so setValue would have nothing to report; views
    // need this signal to redraw the text.
    signalChanged();
    return true;
}

void ListParam::getSelectedValue(Variant& result) const
{
    result.clear();
    if (!entries.empty())
        getValueAt(result, value);
}

bool ListParam::selectValue(const Variant& selected, bool update)
{
    const int32 index = indexOf(selected);
    if (index < 0)
        return false;
    setValue(Variant(int64(index)), update);
    return true;
}

void ListParam::removeAt(int32 index)
{
    if (!entryAt(index))
        return;
    entries.erase(entries.begin() + index);
    setMax(Variant(int64(entries.size()) - 1));
    // Signalled separately because removing the sole entry bounds the value back to 0, which
    // isStoredValue already reports as stored.
    signalChanged();
}

void ListParam::removeAll()
{
    // Emptied first, so that an entry's destructor never sees a half-emptied list.
    std::vector<SharedPtr<Object>> old;
    old.swap(entries);
    old.clear();
    // The value returns to 0, since min wins over a max of -1.
    setMax(Variant(int64(-1)));
}

void ListParam::toString(String& text, const Variant& selected) const
{
    // An index without an entry leaves the caller's text untouched; isSeparator therefore starts
    // from a new String.
    Object* entry = entryAt(selected.asInt());
    if (!entry)
        return;
    // An entry given a text of its own shows it, whatever the formatter would make of its value.
    if (auto* named = dynamic_cast<const Boxed::VariantWithName*>(entry))
    {
        text = named->getName();
        return;
    }
    // The formatter receives the plain value of a boxed value, but the entry object itself for
    // other kinds, strings included. If it declines, the entry's own text is used.
    if (formatter)
    {
        Variant printed;
        if (entry->isKindOf(Boxed::Variant::kClass))
            static_cast<Boxed::Variant*>(entry)->getVariant(printed);
        else
            printed.setObject(static_cast<IObject*>(entry));
        String formatted;
        if (formatter->printString(formatted, printed))
        {
            text = formatted;
            return;
        }
    }
    text = textOf(*entry);
}

void ListParam::fromString(const String& text, bool update)
{
    if (formatter)
    {
        Variant scanned;
        if (formatter->scanString(scanned, text))
        {
            // The scanned value is looked up among the entries first: with entries 44100 and
            // 48000, a scanned 48000 selects index 1. If no entry equals it, the scanned value is
            // itself taken as the index.
            const int32 index = indexOf(scanned);
            if (index >= 0)
                setValue(Variant(int64(index)), update);
            else
                setValue(scanned, update);
            return;
        }
    }
    // Reached without a formatter or when it cannot scan the text. The first equal entry is
    // selected; text that matches none changes nothing.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Object& entry = *entries[i];
        const String entryText = entry.isKindOf(Boxed::String::kClass)
                                     ? static_cast<const Boxed::String&>(entry).get()
                                     : textOf(entry);
        if (entryText.compare(text, true) == 0)
        {
            setValue(Variant(int64(i)), update);
            return;
        }
    }
}

bool ListParam::isSeparator(int32 index) const
{
    String text;
    // Asks toString, so a display text or formatter output of "-" makes a separator just as a
    // plain string does.
    toString(text, Variant(int64(index)));
    return text == separatorText();
}

void ListParam::increment()
{
    // With "A", "-", "B" and value 0, index 1 is skipped and 2 is selected. If only separators
    // follow, the value stays and no update is made.
    for (int32 d = value + 1; d <= max; ++d)
        if (!isSeparator(d))
        {
            setValue(Variant(int64(d)), true);
            return;
        }
}

void ListParam::decrement()
{
    for (int32 d = value - 1; d >= min; --d)
        if (!isSeparator(d))
        {
            setValue(Variant(int64(d)), true);
            return;
        }
}

bool ListParam::invokeMethod(Variant& result, IMessage& call)
{
    // Entries added by message go to the end, as -1 is outside the list. The two getters fill
    // result; whether selectValue found its value is not passed on.
    if (isMessage(call, "appendString"))
    {
        String text;
        call.getArg(0).toString(text);
        appendString(text, -1);
    }
    else if (isMessage(call, "appendValue"))
        appendValue(call.getArg(0), -1);
    else if (isMessage(call, "removeAll"))
        removeAll();
    else if (isMessage(call, "getValueAt"))
        getValueAt(result, call.getArg(0).asInt());
    else if (isMessage(call, "getSelectedValue"))
        getSelectedValue(result);
    else if (isMessage(call, "selectValue"))
        selectValue(call.getArg(0), isTruthy(call.getArg(1)));
    else
        return IntParam::invokeMethod(result, call);
    return true;
}

tresult MenuParam::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IMenuExtension, iid, object)
    return ListParam::queryInterface(iid, object);
}

tresult MenuParam::extendMenu(IUnknown* menu, IUnknown*)
{
    if (!controller)
        return kResultOk;
    // A controller that is no observer is passed over, and the caller gets kResultOk either way.
    if (UnknownPtr<IObserver> observer{controller})
    {
        Variant menuArg;
        menuArg.setObject(menu);
        // The message lives on the stack and is delivered directly, so the observer has to extend
        // the menu during the call and must not keep the message.
        Message message("extendMenu", menuArg);
        observer->notify(static_cast<ISubject*>(this), message);
    }
    return kResultOk;
}

PaletteParam::PaletteParam(const CString& name, IUnknown* palette) : ListParam(name), palette(palette) {}

tresult PaletteParam::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IPaletteProvider, iid, object)
    return ListParam::queryInterface(iid, object);
}

bool PaletteParam::getProperty(Variant& result, const CString& name)
{
    if (name == "palette")
    {
        result.setObject(palette.get());
        return true;
    }
    return ListParam::getProperty(result, name);
}

bool PaletteParam::setProperty(const CString& name, const Variant& newPalette)
{
    if (name == "palette")
    {
        void* found = nullptr;
        IUnknown* object = newPalette.getObject();
        // A value that is no object, or an object without the palette interface, clears the
        // palette. The property still counts as handled, so true is returned.
        if (object && object->queryInterface(kPaletteIID, &found) == kResultOk && found)
        {
            // Holds the queried reference until setPalette has taken its own.
            auto held = SharedPtr<IUnknown>::adopt(static_cast<IUnknown*>(found));
            setPalette(held.get());
        }
        else
            setPalette(nullptr);
        return true;
    }
    return ListParam::setProperty(name, newPalette);
}

} // namespace Zyk
