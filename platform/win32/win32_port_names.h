// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <functional>
#include <optional>
#include <string>

// An environment lookup: the system's, or a table in tests.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The system's environment (UTF-8 values).
EnvLookup SystemEnvironment();

// "COM3" -> 3, any case; 0 for anything that is not COM followed by one
// digit 1..9 (the ports the update procedure numbers).
int ComSlotNumber(const std::string& name);

// What the name opens: COM1..COM9 are the system's own ports of that name,
// unless JT605FW_COMn names another (for example COM12 or \\.\COM12). Any
// other name is taken as the system's name of a port. A bare "COMnn" of any
// number becomes the device path \\.\COMnn, the only form in which COM10 and
// above open. Empty when the name is empty.
std::string ResolveWin32Port(const std::string& name, const EnvLookup& env);
