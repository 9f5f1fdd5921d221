/*
 * Turns the entries of a string dictionary into the query part of a URL and back. Both directions
 * put an entry through the same test, so what the writer leaves out the reader drops too. Keys and
 * values are encoded before they are joined, and the text is split before it is decoded, so
 * separators inside them survive the trip.
 */
#include "framework/core/files/urlquery.h"

#include "framework/core/files/urltextcoder.h"
#include "platform/zyktext/istringdictionary.h"

namespace Zyk
{

namespace
{

bool isSeparator(uchar16 c)
{
    return c == u'&' || c == u';' || c == u'=';
}

bool holdsNul(const String& text)
{
    for (int32 i = 0, length = text.length(); i < length; ++i)
        if (text.charAt(i) == 0)
            return true;
    return false;
}

// A parameter entry the URL text can carry: a key (an empty one would read back as no entry)
// and no NUL, which the byte texts of the coder and of every reader end at.
bool isPrintableParameter(const String& key, const String& value)
{
    return !key.isEmpty() && !holdsNul(key) && !holdsNul(value);
}

} // namespace

String UrlQueryText(const IStringDictionary& parameters)
{
    String text;
    UrlTextCoder coder;
    for (int32 i = 0, count = parameters.countEntries(); i < count; ++i)
    {
        String key(parameters.getKeyAt(i));
        String value(parameters.getValueAt(i));
        if (!isPrintableParameter(key, value))
            continue;
        // Testing the text rather than the index keeps a skipped first entry from leaving a
        // leading "&".
        if (!text.isEmpty())
            text.append("&");
        text.append(coder.encode(key));
        if (!value.isEmpty())
            text.append("=").append(coder.encode(value));
    }
    return text;
}

void ReadUrlQuery(const String& text, IStringDictionary& dictionary)
{
    dictionary.removeAll();
    UrlTextCoder coder;
    String key;
    uchar16 before = 0;
    int32 start = 0, length = text.length();
    // The extra pass at i == length closes the last token. In "a=1&b", "a" only becomes the key,
    // "1" follows "=" and completes a=1, and "b" becomes a key with an empty value.
    for (int32 i = 0; i <= length; ++i)
    {
        if (i < length && !isSeparator(text.charAt(i)))
            continue;
        uchar16 after = i < length ? text.charAt(i) : 0;
        // Decoded only after the cut, so "%26" yields a "&" within the token.
        String token = coder.decode(text.subString(start, i - start));
        if (after != u'=')
        {
            bool hasKey = before == u'=';
            const String& entryKey = hasKey ? key : token;
            const String entryValue = hasKey ? token : String();
            if (isPrintableParameter(entryKey, entryValue))
                dictionary.setEntry(*entryKey.getTextObject(), *entryValue.getTextObject());
        }
        key = token;
        before = after;
        start = i + 1;
    }
}

} // namespace Zyk
