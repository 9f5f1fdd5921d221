/*
 * Builds the tree that describes a preset query. QueryKey makes the leaves, each comparing its key
 * with a value, and andWith and orWith join two trees under a new node that retains both. Text
 * meant literally has to pass through escapeLike before it reaches like, which takes its pattern
 * as it is.
 */
#include "framework/module/presets/queryexpression.h"

namespace Zyk
{

Expression::Expression(int32 kind, const CString& key, const Variant& value)
    : kind(kind), key(key.str()), value(value)
{
}

Expression::Expression(int32 kind, IExpression* left, IExpression* right)
    : kind(kind), left(left), right(right)
{
}

tresult Expression::queryInterface(const UIDBytes& iid, void** object)
{
    ZYK_QUERY_INTERFACE(IExpression, iid, object)
    return Unknown::queryInterface(iid, object);
}

SharedPtr<IExpression> Expression::andWith(IExpression* other)
{
    if (!other)
        return {};
    return SharedPtr<IExpression>::adopt(new Expression(kAnd, this, other));
}

SharedPtr<IExpression> Expression::orWith(IExpression* other)
{
    if (!other)
        return {};
    return SharedPtr<IExpression>::adopt(new Expression(kOr, this, other));
}

// Each % and each backslash gets a backslash in front, so 50% becomes 50\%. A backslash left
// single would make the character after it literal and would not itself be matched.
String Expression::escapeLike(const String& text)
{
    String escaped;
    for (int32 i = 0; i < text.length(); ++i)
    {
        const uchar16 c = text.charAt(i);
        if (c == u'%' || c == u'\\')
            escaped.append("\\");
        escaped.append(&c, 1);
    }
    return escaped;
}

SharedPtr<Expression> QueryKey::equals(const Variant& value) const
{
    return SharedPtr<Expression>::adopt(new Expression(IExpression::kEqual, key, value));
}

SharedPtr<Expression> QueryKey::notEquals(const Variant& value) const
{
    return SharedPtr<Expression>::adopt(new Expression(IExpression::kNotEqual, key, value));
}

SharedPtr<Expression> QueryKey::like(const String& pattern) const
{
    return SharedPtr<Expression>::adopt(new Expression(IExpression::kLike, key, Variant::held(pattern)));
}

} // namespace Zyk
