// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>
#include <vector>

#include "platform/port_inventory.h"

// `jt605fw-cli ports` as text: for each of COM1..COM9 one line with the
// device and its state, then indented lines with what sysfs knows of it.
//   COM1  /dev/ttyUSB0  free
//         driver ftdi_sio, USB 0403:6001, serial A50285BI, "FT232R USB UART"
//         /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
//   COM2  -  no device
std::string PortsText(const std::vector<PortDetails>& ports);

// The same as JSON lines, one object a port, then the outcome line:
//   {"event":"port","port":"COM1","device":"/dev/ttyUSB0","resolved":"/dev/ttyUSB0",
//    "state":"free","driver":"ftdi_sio","usb_id":"0403:6001","serial":"A50285BI",
//    "manufacturer":"FTDI","product":"FT232R USB UART","by_id":"/dev/serial/by-id/...",
//    "holder_pid":null,"holder":null}
// Missing facts are empty text; `by_id` holds the links separated by spaces.
std::string PortsJson(const std::vector<PortDetails>& ports);
