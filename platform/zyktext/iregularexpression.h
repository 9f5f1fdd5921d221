// A compiled regular expression of the text library (RE2's syntax: Perl's without
// back-references or look-around), matched against whole texts. The matcher never backtracks,
// so its work grows with the text times the expression and no expression can make it hang.
// Made by CreateRegularExpression; one thread at a time per object, so a search thread may match
// with its own while the main thread makes another.
#pragma once

#include "platform/base/export.h"
#include "platform/zyktext/istring.h"

namespace Zyk
{

struct IRegularExpression : IUnknown
{
    enum Options : int32
    {
        kCaseInsensitive = 1 << 0,
    };
    // Expressions longer than this are refused: a search field is no place for a program.
    static constexpr int32 kMaxExpressionUnits = 1024;
    // Texts longer than this never match: with the expression's cap, this bounds one match's
    // work.
    static constexpr int32 kMaxMatchTextUnits = 4096;

    // Compiles the expression; kResultFailed, and no expression kept, when it is malformed or
    // too long. options: Options bits.
    virtual tresult construct(const IString& expression, int32 options) = 0;
    // True when the whole text matches the compiled expression; false without one or for a
    // text that is too long.
    virtual bool isFullMatch(const IString& text) const = 0;

    // {3D8E1F52-6A4C-4B7D-9E20-5C1A8F3B7D64}
    ZYK_DECLARE_IID(0x3D8E1F52, 0x6A4C, 0x4B7D, 0x9E, 0x20, 0x5C, 0x1A, 0x8F, 0x3B, 0x7D, 0x64)
};

// A new regular expression (count 1) with nothing compiled yet. An entry point of the text
// library, declared beside the one interface it makes.
ZYKTEXT_API IRegularExpression* CreateRegularExpression();

} // namespace Zyk
