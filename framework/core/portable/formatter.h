// Portable formatters: turn a single-precision value into a short 8-bit display text ("1.00 kHz",
// "50 %") and read such a text back. They are plain objects, so that modules carrying only the
// portable core can use them too. Every formatter has a name; the process-wide registry finds
// formatters by name, including composite names "base/minimum-text/maximum-text" ("freq/off",
// "ratio/~/limit") that show fixed texts at the ends of a parameter's range.
//
// Registration happens during static initialisation; lookups happen while parameter trees are
// built, on the thread that builds them. print and scan keep no state.
#pragma once

#include <cstdint>
#include <string>

namespace Core
{

class Formatter
{
public:
    // The record passed to print and scan.
    struct Data
    {
        int32_t reserved = 0;
        // print: the output buffer; scan: the input text (null counts as empty).
        char* text = nullptr;
        // print: size of the output buffer in bytes; scan: -1.
        int32_t textSize = -1;
        // print: the value to show; scan: receives the value read.
        float value = 0.f;
        // The parameter's (minimum, maximum), or null; only limit texts use it.
        const float* range = nullptr;
    };

    // Longest limit text of a composite name, in bytes.
    static constexpr int kMaxLimitTextLength = 31;

    explicit Formatter(const char* name = nullptr) : name(name ? name : "") {}
    virtual ~Formatter() = default;
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    // Writes at most textSize - 1 characters and a terminator; nothing without a buffer.
    virtual bool print(Data& data) const = 0;
    // False when the text holds no number; the value is then left as it was.
    virtual bool scan(Data& data) const;

    const char* getName() const { return name; }

    // The registry only references formatter; it must live until exit.
    static void registerFormatter(Formatter* formatter);
    // Null when nothing of that name (or of a composite name's base) is registered. Names are
    // case-sensitive. The registry keeps what it returns.
    static Formatter* findFormatter(const char* name);
    static Formatter* getFloatFormatter();
    static Formatter* getIntFormatter();
    // 1 gives "percent.1", 2 "percent.2", anything else "percent".
    static Formatter* getPercentFormatter(int decimals);

protected:
    void setName(const char* newName) { name = newName ? newName : ""; }
    // Copies text into data's buffer, cut to fit. False when there is no buffer.
    static bool copyText(Data& data, const char* text);
    // printf in the "C" locale, kept to the first 127 characters, then copied as copyText does.
    static void printText(Data& data, const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    const char* name;
};

// "%.2f", with the unit text when there is one ("1.50 dB").
class FloatFormatter : public Formatter
{
public:
    explicit FloatFormatter(const char* name = "float", const char* unit = nullptr);
    bool print(Data& data) const override;
    bool scan(Data& data) const override;

private:
    const char* unit;
};

// The value truncated toward zero, with the unit text when there is one ("72 F").
class IntFormatter : public Formatter
{
public:
    explicit IntFormatter(const char* name = "int", const char* unit = nullptr);
    bool print(Data& data) const override;
    bool scan(Data& data) const override;

private:
    const char* unit;
};

// A fraction shown as a percentage rounded half away from zero to a tenth ("50 %", "12.3 %").
class PercentFormatter : public Formatter
{
public:
    // decimals: 0, 1 or 2 digits after the point.
    explicit PercentFormatter(int decimals);
    bool print(Data& data) const override;
    bool scan(Data& data) const override;

private:
    char format[8];
};

// Shows a fixed text at the minimum or maximum of the range and formats like its base elsewhere.
// Made and owned by the registry for composite names.
class LimitTextFormatter : public Formatter
{
public:
    LimitTextFormatter(const std::string& name, const Formatter* base, const std::string& minText,
                       const std::string& maxText);
    bool print(Data& data) const override;
    bool scan(Data& data) const override;

private:
    std::string ownName;
    const Formatter* base;
    std::string minText;
    std::string maxText;
};

} // namespace Core
