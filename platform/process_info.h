// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>
#include <vector>

// What the system tells about other processes: whether one lives, what it is
// called, and which of them hold a device open. `procDir` is /proc, or a tree
// of the same shape in tests.

// True while a process with this id exists (also one of another user).
bool ProcessAlive(long pid);

// The program's short name (/proc/PID/comm); empty when it cannot be read.
std::string ProgramName(long pid, const std::string& procDir);

// Ids of the processes other than this one that have `device` open (an
// /proc/PID/fd/N link that leads there). Only processes whose fd table we
// may read are seen: all of them as root, one's own otherwise.
std::vector<long> ProcessesHolding(const std::string& device, const std::string& procDir);
