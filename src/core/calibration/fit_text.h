#pragma once
// Numbers in the fits' messages and tables, with "." whatever the locale.

#include <string>

namespace Ksv {

// Fixed notation with this many decimals ("12.345"); non-finite values as "inf" / "nan".
std::string fit_ascii(double value, int decimals);
std::u16string fit_number(double value, int decimals);
// Scientific notation with one decimal ("3.2E+12"); infinity as "inf".
std::u16string fit_number_e(double value);

}  // namespace Ksv
