// Query expressions: which records of the preset meta-information store a query selects.
// A comparison holds a record key and a value (equal, not equal, or like, where "%" in the
// pattern stands for any text and "\" makes the next character literal); and and or join two
// expressions. The database turns them into its own form; the caller owns what it builds.
// Immutable once built, so any thread may read them.
#pragma once

#include "framework/core/objects/unknown.h"
#include "platform/base/sharedptr.h"
#include "platform/zyktext/cstring.h"
#include "platform/zyktext/string.h"
#include "platform/zyktext/variant.h"

namespace Zyk
{

struct IExpression : IUnknown
{
    enum Kind : int32
    {
        kAnd = 0,
        kOr = 1,
        kEqual = 3,
        kNotEqual = 4,
        kLike = 9,
    };

    virtual int32 getKind() const = 0;
    // The operands of and and or; null for a comparison.
    virtual IExpression* getLeft() const = 0;
    virtual IExpression* getRight() const = 0;
    // The key and value of a comparison; empty for and and or.
    virtual const CString& getKey() const = 0;
    virtual const Variant& getValue() const = 0;
    virtual int32 getReserved() const = 0;

    // {B9CEF7B3-4EA1-4C9E-BD72-5088E07C5EF4}
    ZYK_DECLARE_IID(0xB9CEF7B3, 0x4EA1, 0x4C9E, 0xBD, 0x72, 0x50, 0x88, 0xE0, 0x7C, 0x5E, 0xF4)
};

class Expression : public Unknown, public IExpression
{
public:
    // A comparison of key with value.
    Expression(int32 kind, const CString& key, const Variant& value);
    // left and right joined by and or or (each retained).
    Expression(int32 kind, IExpression* left, IExpression* right);

    tresult queryInterface(const UIDBytes& iid, void** object) override;
    ZYK_FORWARD_RETAIN_RELEASE(Unknown)

    int32 getKind() const override { return kind; }
    IExpression* getLeft() const override { return left.get(); }
    IExpression* getRight() const override { return right.get(); }
    const CString& getKey() const override { return key; }
    const Variant& getValue() const override { return value; }
    int32 getReserved() const override { return 0; }

    // This expression (left) and other (right); null when other is null.
    SharedPtr<IExpression> andWith(IExpression* other);
    SharedPtr<IExpression> orWith(IExpression* other);

    // A like pattern that matches text literally.
    static String escapeLike(const String& text);

private:
    int32 kind;
    SharedPtr<IExpression> left;
    SharedPtr<IExpression> right;
    MutableCString key;
    Variant value;
};

// A record key from which comparisons are made.
class QueryKey
{
public:
    explicit QueryKey(const char* key) : key(key) {}

    SharedPtr<Expression> equals(const Variant& value) const;
    SharedPtr<Expression> notEquals(const Variant& value) const;
    SharedPtr<Expression> like(const String& pattern) const;

private:
    MutableCString key;
};

} // namespace Zyk
