// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>
#include <vector>

#include "camera/camera_link.h"
#include "res/catalogue.h"
#include "res/dialog_templates.h"
#include "res/string_table.h"
#include "shell/core/message_text.h"

// The dialogs as the desktop programs show them, in the language in use:
// a template and the text it is given for its message control.
struct ShownDialog {
  int dialog;
  std::string message;  // empty: the template's own texts only
};

inline std::vector<ShownDialog> ShownDialogs() {
  std::vector<ShownDialog> shown{{res::kAboutDialog, ""},
                                 {res::kPortDialog, ""},
                                 {res::kFileCheckDialog, FileCheckMessage(0)},
                                 {res::kFileCheckDialog, FileCheckMessage(1)},
                                 {res::kSuccessDialog, SuccessMessage("0106")},
                                 {res::kCancelDialog, CancelMessage()},
                                 {res::kImagesDialog, res::Tr(LoadString(strings::kCameraHoldsImages))},
                                 {res::kUpdateFailedDialog, UpdateFailedMessage()},
                                 {res::kNotFoundDialog, NotFoundMessage()}};
  for (int kind : {ReportStart, ReportDone, ReportFailed}) shown.push_back({res::kProgressDialog, ProgressTextLine(kind)});
  return shown;
}
