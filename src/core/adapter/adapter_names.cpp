/*
 * Matches a device's vendor and product strings against the fixed vendor and the caller's list,
 * and builds the label that identifies one unit by serial number.
 */
#include "core/adapter/adapter_names.h"

#include <algorithm>

bool is_recognised_adapter(const Hid_device& device,
                           const std::vector<std::u16string>& product_names) {
  if (device.vendor_name() != Ksv::adapter_vendor) return false;
  const std::u16string product = device.product_name();
  return std::find(product_names.begin(), product_names.end(), product) != product_names.end();
}

std::u16string display_name(const Hid_device& device) {
  return device.product_name() + u" #" + device.serial_number();
}
