/*
 * Keeps the process's clipboard text, or passes it to an installed store, which then takes over
 * setting, reading and flushing. Data objects arrive through setData, which asks the registered
 * converters in order for a text stream, decodes it and goes on through setText, so converted text
 * takes the same route as plain text. All callers share one instance, created on first use.
 */
#include "platform/zykgui/views/clipboard.h"

#include "platform/base/istream.h"
#include "platform/base/refcounted.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/string.h"

#include <vector>

namespace Zyk
{

namespace
{

// A converter's text may be large, but never more than the clipboard takes at once.
constexpr int64 kMaxClipboardBytes = 64 * 1024 * 1024;

class HeadlessClipboard final : public Uncounted<IClipboard>
{
public:
    tresult registerConverter(IClipboardConverter* converter) override
    {
        if (!converter)
            return kResultFailed;
        // Converters are compared by pointer, so a duplicate adds no second entry and one
        // unregister call is enough to remove it.
        for (const auto& known : converters)
            if (known.get() == converter)
                return kResultFalse;
        converters.emplace_back(converter);
        return kResultOk;
    }
    tresult unregisterConverter(IClipboardConverter* converter) override
    {
        for (auto it = converters.begin(); it != converters.end(); ++it)
            if (it->get() == converter)
            {
                converters.erase(it);
                return kResultOk;
            }
        return kResultFalse;
    }
    void setText(const String& newText) override
    {
        if (store)
            return store->putText(newText);
        text = newText;
        hasText = true;
    }
    bool getText(String& out) override
    {
        if (store)
            return store->readText(out);
        out = hasText ? text : String();
        return hasText;
    }
    tresult setData(IUnknown* data) override
    {
        if (!data)
            return kResultFailed;
        // A converter's call may register or unregister converters: walk a copy.
        const std::vector<SharedPtr<IClipboardConverter>> candidates = converters;
        for (const auto& converter : candidates)
        {
            if (!converter->canConvert(data, kClipboardTextFormat))
                continue;
            auto converted = SharedPtr<IUnknown>::adopt(converter->convert(data, kClipboardTextFormat));
            String result;
            // A converter that accepts the data but yields null, no stream or undecodable bytes is
            // passed over, and the next one gets its turn.
            if (converted && readText(converted.get(), result))
            {
                setText(result);
                return kResultOk;
            }
        }
        return kResultFalse;
    }
    void flush() override
    {
        if (store)
            store->keepText();
    }
    void clear() override
    {
        // No return here: the local text is dropped as well, so it cannot reappear once the store
        // is taken away.
        if (store)
            store->clearText();
        text.empty();
        hasText = false;
    }

    IClipboardStore* store = nullptr; // not counted: the back end keeps it for the process

private:
    std::vector<SharedPtr<IClipboardConverter>> converters;
    String text;
    // Tells an empty text that was set from no text at all: after setText with an empty string,
    // getText still returns true.
    bool hasText = false;

    static bool readText(IUnknown* object, String& result)
    {
        UnknownPtr<IStream> stream{object};
        if (!stream)
            return false;
        if (stream->isSeekable())
            stream->seek(0, IStream::kSeekSet);
        std::vector<uint8> bytes;
        uint8 block[4096];
        for (;;)
        {
            const int32 count = stream->read(block, int32(sizeof(block)));
            if (count <= 0)
                break;
            // Tested before the block is appended, so bytes never grows past the limit, and the
            // unit count below fits an int32.
            if (int64(bytes.size()) + count > kMaxClipboardBytes)
                return false;
            bytes.insert(bytes.end(), block, block + count);
        }
        if (bytes.size() % 2 != 0)
            return false;
        // One extra zero unit ends the buffer and keeps it non-empty for an empty stream; the
        // length passed to assign leaves it out.
        std::vector<uchar16> units(bytes.size() / 2 + 1, 0);
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            units[i / 2] = uchar16(bytes[i] | (bytes[i + 1] << 8));
        result.assign(units.data(), int32(units.size() - 1));
        return true;
    }
};

HeadlessClipboard& clipboard()
{
    // Never destroyed: modules unregister their converters from their own exit code.
    static HeadlessClipboard* clipboard = new HeadlessClipboard;
    return *clipboard;
}

} // namespace

IClipboard& GetClipboard()
{
    return clipboard();
}

void SetClipboardStore(IClipboardStore* store)
{
    // Swaps the pointer only. Text is not carried over either way, so after a null the clipboard
    // answers with whatever the process itself last kept.
    clipboard().store = store;
}

} // namespace Zyk
