// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <memory>

#include "platform/history_files.h"
#include "workflow/history_store.h"

// The history file of this system, at its usual place: the POSIX one under
// $XDG_STATE_HOME, the Windows one under %LOCALAPPDATA% (each defined in its
// system's file, chosen by the build).
std::unique_ptr<HistoryStore> MakeSystemHistoryStore();

// This system's file calls, for a history file elsewhere (HistoryFileStore).
std::unique_ptr<HistoryFiles> MakeSystemHistoryFiles();
