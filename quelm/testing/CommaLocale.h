#pragma once

#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

namespace Zorvane::Quelm::Testing {

// Puts the process under a comma-decimal, digit-grouping locale for the C
// library (de_DE, compiled into the build folder by the build) and for the
// C++ global locale, and restores both afterwards. HasCLocale() is false
// where no locale sources are installed.
class CommaLocale {
public:
    CommaLocale()
    {
        struct CommaPunct : std::numpunct<char> {
            char do_decimal_point() const override { return ','; }
            char do_thousands_sep() const override { return '.'; }
            std::string do_grouping() const override { return "\3"; }
        };
        savedCpp_ = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
        const std::string dir = std::string(PLOTMERE_BINARY_DIR) + "/testdata/locale";
        setenv("LOCPATH", dir.c_str(), 1);
        hasC_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
        std::locale::global(savedCpp_);
    }
    bool HasCLocale() const { return hasC_; }

private:
    std::locale savedCpp_;
    bool hasC_ = false;
};

} // namespace Zorvane::Quelm::Testing
