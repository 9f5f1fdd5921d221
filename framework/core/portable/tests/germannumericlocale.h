// Switches LC_NUMERIC to a German locale (decimal comma) for the lifetime of a test, so that a
// test can prove that number texts ignore the C locale. The build generates de_DE.UTF-8 into the
// build tree and points LOCPATH at it; an installed German locale serves as well.
#pragma once

#include <clocale>
#include <cstring>
#include <string>

class GermanNumericLocale
{
public:
    GermanNumericLocale()
    {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        previous = current ? current : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro"})
        {
            if (std::setlocale(LC_NUMERIC, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
            {
                active = true;
                return;
            }
        }
        std::setlocale(LC_NUMERIC, previous.c_str());
    }
    ~GermanNumericLocale() { std::setlocale(LC_NUMERIC, previous.c_str()); }
    GermanNumericLocale(const GermanNumericLocale&) = delete;
    GermanNumericLocale& operator=(const GermanNumericLocale&) = delete;

    bool isActive() const { return active; }

private:
    std::string previous;
    bool active = false;
};

#define SKIP_WITHOUT_GERMAN_LOCALE(locale)                                                                   \
    if (!(locale).isActive())                                                                                \
    GTEST_SKIP() << "no German locale: install de_DE.UTF-8 or let the build generate it with localedef"
