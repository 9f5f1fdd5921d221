#include "componenttree/wire/paramlisttext.h"

#include "platform/base/iparamtypes.h"
#include "platform/base/sharedptr.h"

namespace Vantorin::QX
{

using namespace Zyk;

namespace
{

constexpr char kSeparator = '\n';
// The longest UTF-8 sequence, less its lead byte: how far a cut may move back.
constexpr int32 kMaxContinuationBytes = 3;

bool isContinuationByte(char byte)
{
    return (uint8(byte) & 0xC0) == 0x80;
}

} // namespace

int32 ParamListText::cutLength(const char* text, int32 length, int32 maxBytes)
{
    if (length <= maxBytes)
        return length;
    if (maxBytes <= 0)
        return 0;
    // The byte after the cut must begin a sequence; when it continues one, the whole sequence
    // goes. Text that is no UTF-8 at all is cut at the byte once the longest sequence is passed.
    int32 cut = maxBytes;
    while (cut > maxBytes - kMaxContinuationBytes && cut > 0 && isContinuationByte(text[cut]))
        --cut;
    return isContinuationByte(text[cut]) ? maxBytes : cut;
}

MutableCString ParamListText::build(IParameter& parameter)
{
    MutableCString text;
    forEachEntry(parameter,
                 [&](int32 index, const String& entry)
                 {
                     if (index > 0)
                         text.append(&kSeparator, 1);
                     text.append(entry, kEncodingUTF8);
                     // Nothing after this entry can fit any more.
                     return text.length() <= kMaxTextBytes;
                 });
    return text.truncate(cutLength(text.str(), text.length(), kMaxTextBytes));
}

void ParamListText::write(ParamStrListPacket& packet, IParameter& parameter)
{
    packet.setList(build(parameter).str());
}

bool ParamListText::apply(IParameter& parameter, const char* text, int32 length)
{
    UnknownPtr<IListParam> list(&parameter);
    if (!list)
        return false;
    list->removeAll();
    split(text, length,
          [&](const char* piece, int32 pieceLength)
          { list->appendString(String::fromUTF8(piece, pieceLength), -1); });
    return true;
}

} // namespace Vantorin::QX
