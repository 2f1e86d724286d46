#pragma once
#include <string>
#include <vector>

// What the terminal program says about ports it could not open, in the terms
// of the system it runs on (port_advice_posix.cpp, port_advice_win32.cpp).

// Whether `error` (what SerialBackend::Open reported) is a refusal the user
// can do something about: no permission on POSIX, a port that another
// program holds on Windows.
bool IsRefusal(int error);

// The lines after "camera not found" for the refused ports (COM names or
// device paths); empty when none.
std::string RefusedPortsText(const std::vector<std::string>& refused);
