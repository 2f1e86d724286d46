// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>

// One line about the device that COMn stands for on this computer, or that
// none is present.
std::string DescribeComPort(int comNumber);
