#pragma once
// Numbers in the fits' points, messages and tables, with "." whatever the locale.

#include <optional>
#include <string>
#include <string_view>

namespace Ksv {

// A point's value: the whole text a finite number with "." ("+" allowed in front), or nothing.
std::optional<double> fit_value(std::string_view text);

// Fixed notation with this many decimals ("12.345"; a value that rounds to zero has no sign);
// non-finite values as "inf" / "nan".
std::string fit_ascii(double value, int decimals);
std::u16string fit_number(double value, int decimals);
// Scientific notation with one decimal ("3.2E+12"); infinity as "inf".
std::u16string fit_number_e(double value);

}  // namespace Ksv
