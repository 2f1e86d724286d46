// SPDX-License-Identifier: GPL-2.0-or-later
// The real Win32 calls (under Wine in the tests): ports that are not there.
// The test script maps every COM slot that no test uses to a path that does
// not exist, so nothing here reaches a real port.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/port_problem.h"
#include "platform/win32/win32_serial_backend.h"
#include "platform/win32/win32_waiter.h"

namespace {

TEST(RealWin32Port, PortsWithoutADeviceAreNoDevice) {
  Win32Waiter waiter;
  const std::unique_ptr<CommIo> io = MakeSystemCommIo(waiter);
  Win32SerialBackend backend(*io, [](const std::string&) { return std::nullopt; });
  // COM9: mapped to a missing path by the test script (or not mapped at
  // all); COM42: never mapped.
  for (const char* name : {"COM9", "COM42", "\\\\.\\COM43"}) {
    SystemError error;
    EXPECT_EQ(backend.Open(name, error), nullptr) << name;
    EXPECT_EQ(error.space, SystemError::Space::Windows) << name;
    EXPECT_EQ(ClassifyOpenError(error), PortProblem::NoDevice) << name << ": " << error;
  }
}

}  // namespace
