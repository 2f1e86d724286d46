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
