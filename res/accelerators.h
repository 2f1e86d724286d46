// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>

// Accelerator table 2 as plain data: key, modifiers and the command it sends
// while the main window has the keyboard.
namespace res {

inline constexpr int kCommandFileNew = 57600;
inline constexpr int kCommandFileOpen = 57601;
inline constexpr int kCommandQuit = 32771;
inline constexpr int kCommandNextPane = 57680;
inline constexpr int kCommandPrevPane = 57681;
inline constexpr int kCommandAppAbout = 57664;
inline constexpr int kCommandAppExit = 57665;

// Virtual-key codes: letters are their upper-case character; function keys
// follow the platform's numbering (F1 = 0x70).
inline constexpr int kKeyF6 = 0x75;

struct Accelerator {
  int key;
  bool control;
  bool shift;
  int command;
};

inline constexpr int kMainAccelerators = 2;

// The entries of table `id` and their number; null and 0 when there is none.
const Accelerator* FindAccelerators(int id, size_t& count);

}  // namespace res
