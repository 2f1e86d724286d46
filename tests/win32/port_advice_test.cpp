/*
 * Checks which system error codes count as a port refused by another program, and what text the
 * user gets for refused ports: nothing for an empty list, otherwise a line for each port plus the
 * advice to close the other program.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>

#include "cli/port_advice.h"

namespace {

TEST(Win32PortAdvice, APortHeldByAnotherProgramIsTheRefusal) {
  struct Case {
    int error;
    bool refusal;
  };
  const Case cases[] = {
      {ERROR_ACCESS_DENIED, true},
      {ERROR_SHARING_VIOLATION, true},
      {ERROR_FILE_NOT_FOUND, false},
      {EACCES, false},  // 13 is ERROR_INVALID_DATA here, no errno
  };
  for (const Case& c : cases) EXPECT_EQ(IsRefusal(c.error), c.refusal) << c.error;
}

TEST(Win32PortAdvice, SaysWhichPortsAnotherProgramHas) {
  EXPECT_EQ(RefusedPortsText({}), "");
  const std::string text = RefusedPortsText({"COM1", "COM3"});
  // The line break belongs to the searched text, so this also shows that each port gets a line of
  // its own.
  EXPECT_NE(text.find("COM1 is in use by another program.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("COM3 is in use by another program.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Close the program that has the port open"), std::string::npos) << text;
  EXPECT_EQ(text.find("dialout"), std::string::npos) << "no Linux advice on Windows";
}

}  // namespace
