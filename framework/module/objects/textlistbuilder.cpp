/*
 * Joins items with a separator before each but the first; past the limit, the ellipsis is added
 * just once.
 */
#include "framework/module/objects/textlistbuilder.h"

namespace Zyk
{

void TextListBuilder::append(const String& item)
{
    if (count < limit)
    {
        if (count > 0)
            target.append(separator);
        target.append(item);
    }
    else if (count == limit)
    {
        target.append(separator);
        target.append(ellipsis);
    }
    count++;
}

} // namespace Zyk
