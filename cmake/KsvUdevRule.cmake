# SPDX-License-Identifier: GPL-3.0-or-later
# ksv_udev_rule(<source> <output> <vendor id>)
# Writes the udev rule to install. An empty vendor id copies the source as it is; otherwise the
# rule also matches the hidraw node's USB parent on that vendor id. udev takes every ATTRS of
# one rule from the same parent device, so the manufacturer string and the id must both belong
# to the adapter's USB device: another device's name alone no longer matches.
# Script mode: cmake -DSOURCE=… -DOUTPUT=… -DVENDOR_ID=… -P KsvUdevRule.cmake
function(ksv_udev_rule source output vendor_id)
  file(READ "${source}" text)
  if(NOT vendor_id STREQUAL "")
    # sysfs shows idVendor as four lower-case hexadecimal digits.
    string(TOLOWER "${vendor_id}" id)
    string(REGEX REPLACE "^0x" "" id "${id}")
    if(NOT id MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
      message(FATAL_ERROR
        "KSV_USB_VENDOR_ID must be the USB vendor id as four hexadecimal digits (as lsusb shows "
        "it, 0x optional), not \"${vendor_id}\"")
    endif()
    set(rule_line "SUBSYSTEM==\"hidraw\", ATTRS{manufacturer}==\"KALVOS\", GROUP=\"ksvmon\", MODE=\"0660\", TAG+=\"uaccess\"")
    string(FIND "${text}" "${rule_line}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${source}: the rule line to tighten is not there")
    endif()
    string(REPLACE "${rule_line}"
      "SUBSYSTEM==\"hidraw\", SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"${id}\", ATTRS{manufacturer}==\"KALVOS\", GROUP=\"ksvmon\", MODE=\"0660\", TAG+=\"uaccess\""
      text "${text}")
    # The paragraph on how to tighten it gives way to what this rule matches.
    string(REGEX REPLACE "# This rule matches only [^\n]*\n(#[^\n]*\n)*"
      "# This rule matches the USB device of vendor id ${id} that reports the manufacturer KALVOS\n# (written so at build time, from KSV_USB_VENDOR_ID).\n"
      text "${text}")
  endif()
  file(WRITE "${output}" "${text}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  ksv_udev_rule("${SOURCE}" "${OUTPUT}" "${VENDOR_ID}")
endif()
