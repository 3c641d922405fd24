#pragma once
// Which HID devices are adapters of this system, and the name they are shown under.

#include <string>
#include <vector>

#include "core/adapter/hid_device.h"

namespace Ksv {
inline constexpr char16_t adapter_vendor[] = u"KALVOS";
}  // namespace Ksv

// Vendor exactly "KALVOS" and product exactly one of `product_names` (case-sensitive, whole
// strings); an empty list recognises nothing.
bool is_recognised_adapter(const Hid_device& device,
                           const std::vector<std::u16string>& product_names);

// Product name, " #", serial number: the menu entry, the log lines and [PrevSettings] LastAdapter.
std::u16string display_name(const Hid_device& device);
