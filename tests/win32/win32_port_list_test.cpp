// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "platform/win32/win32_port_list.h"

namespace {

TEST(Win32PortList, SlotsShowTheirPortAndTheSystemsName) {
  const std::vector<SystemSerialPort> listed = {{"COM3", "USB Serial Port (COM3)"},
                                                {"COM12", "Prolific USB-to-Serial Comm Port (COM12)"}};
  // Replaces the real environment, so variables set on the test machine cannot change the slots.
  const EnvLookup env = [](const std::string& name) -> std::optional<std::string> {
    if (name == "JT605FW_COM1") return std::string("\\\\.\\COM12");
    if (name == "JT605FW_COM2") return std::string("");  // empty: not set
    return std::nullopt;
  };
  const std::vector<ComSlotInfo> slots = DescribeComSlots(listed, env);
  ASSERT_EQ(slots.size(), 9u);
  struct Case {
    int number;
    const char* target;
    const char* friendly;  // null: not listed
  };
  const Case cases[] = {
      {1, "\\\\.\\COM12", "Prolific USB-to-Serial Comm Port (COM12)"},
      {2, "COM2", nullptr},
      {3, "COM3", "USB Serial Port (COM3)"},
      {9, "COM9", nullptr},
  };
  for (const Case& c : cases) {
    // Slot n stands at index n - 1.
    const ComSlotInfo& slot = slots[c.number - 1];
    EXPECT_EQ(slot.number, c.number);
    EXPECT_EQ(slot.target, c.target);
    EXPECT_EQ(slot.friendlyName.has_value(), c.friendly != nullptr) << c.number;
    if (c.friendly && slot.friendlyName) {
      EXPECT_EQ(*slot.friendlyName, c.friendly);
    }
  }
}

TEST(Win32PortList, NumbersCountAsNumbers) {
  // Compared as text, "COM10" would come before "COM2", and "com1" after "COM3" because small
  // letters follow capitals. The order has to go by the number and ignore case.
  EXPECT_TRUE(PortNameLess("COM2", "COM10"));
  EXPECT_FALSE(PortNameLess("COM10", "COM2"));
  EXPECT_TRUE(PortNameLess("com1", "COM3"));
}

// Runs on whatever ports the machine has; with none the loop checks nothing and the test passes.
TEST(Win32PortList, TheSystemsListHoldsOnlyComPortsInOrder) {
  const std::vector<SystemSerialPort> ports = ListSystemSerialPorts();
  for (size_t i = 0; i < ports.size(); ++i) {
    EXPECT_EQ(ports[i].portName.rfind("COM", 0), 0u) << ports[i].portName;
    EXPECT_FALSE(ports[i].friendlyName.empty());
    if (i > 0) {
      EXPECT_FALSE(PortNameLess(ports[i].portName, ports[i - 1].portName));
    }
  }
}

}  // namespace
