#pragma once
// Whole-text number conversions. They never look at the process locale: "." is always the
// decimal point. On failure they return false and leave `out` untouched.

#include <cstdint>
#include <string>

bool str_to_uint(const char* text, std::uint32_t& out, int base);
bool str_to_uint(const std::string& text, std::uint32_t& out, int base);
bool str_to_uint(const char16_t* text, std::uint32_t& out, int base);
bool str_to_uint(const std::u16string& text, std::uint32_t& out, int base);

bool str_to_float(const char* text, float& out);
bool str_to_float(const std::string& text, float& out);
bool str_to_float(const char16_t* text, float& out);
bool str_to_float(const std::u16string& text, float& out);
