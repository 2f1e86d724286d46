// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QShortcut>
#include <set>
#include <string>

#include "res/accelerators.h"
#include "res/dialog_templates.h"
#include "res/string_table.h"
#include "shell/main_frame.h"
#include "shell/qt_picture.h"
#include "workflow/update_controller.h"

namespace {

// Checks the built-in resource tables, then compares one of them with a live main window. The
// first test looks up eight run dialogs by id and walks their control arrays, checking captions,
// ids, the empty message and bounds. The second reads the accelerator table, then creates a frame
// and collects the key sequences of its shortcuts. The frame is given a picture source at
// construction and must be created before its shortcuts are looked up.
TEST(DialogTemplatesTest, RunDialogsShareTheCaptionAnEmptyMessageAndOneDefaultButton) {
  for (int id : {res::kFileCheckDialog, res::kSuccessDialog, res::kCancelDialog, res::kPortDialog,
                 res::kProgressDialog, res::kImagesDialog, res::kUpdateFailedDialog, res::kNotFoundDialog}) {
    const res::DialogTemplate* t = res::FindDialogTemplate(id);
    ASSERT_NE(t, nullptr) << id;
    EXPECT_EQ(std::string(t->caption), LoadString(strings::kCaption)) << id;
    int defaults = 0;
    std::set<int> ids;
    for (size_t i = 0; i < t->controlCount; ++i) {
      const res::ControlTemplate& c = t->controls[i];
      defaults += c.kind == res::ControlKind::DefaultPushButton ? 1 : 0;
      // insert() reports false in `second` when the id is already in the set, so a repeated
      // control id fails here and is named.
      EXPECT_TRUE(ids.insert(c.id).second) << id << ": control " << c.id << " twice";
      if (c.kind == res::ControlKind::Text && c.id == res::kIdMessage) {
        EXPECT_EQ(std::string(c.text), "") << id;
        EXPECT_EQ(c.align, res::TextAlign::Center) << id;
      }
      // Every control lies inside its dialog.
      EXPECT_LE(c.x + c.width, t->width) << id << ": control " << c.id;
      EXPECT_LE(c.y + c.height, t->height) << id << ": control " << c.id;
    }
    // The progress dialog has no button to press by default and expects 0; the other seven expect
    // exactly 1.
    EXPECT_EQ(defaults, id == res::kProgressDialog ? 0 : 1) << id;
  }
  EXPECT_EQ(res::FindDialogTemplate(4242), nullptr);
}

TEST(AcceleratorsTest, TableTwoAndCtrlQOnTheMainWindow) {
  size_t count = 0;
  const res::Accelerator* table = res::FindAccelerators(res::kMainAccelerators, count);
  ASSERT_EQ(count, 5u);
  std::set<int> commands;
  for (size_t i = 0; i < count; ++i) commands.insert(table[i].command);
  // With the count fixed at 5, a set of five ids also shows that no command is bound twice.
  EXPECT_EQ(commands, (std::set<int>{57600, 57601, 32771, 57680, 57681}));

  QtPictureSource pictures;
  CMainFrame frame(&pictures);
  ASSERT_EQ(frame.Create(), 0);
  std::set<std::string> keys;
  for (QShortcut* s : frame.findChildren<QShortcut*>()) keys.insert(s->key().toString().toStdString());
  EXPECT_EQ(keys, (std::set<std::string>{"Ctrl+N", "Ctrl+O", "Ctrl+Q", "F6", "Shift+F6"}));
  // Keys that nothing in this program handles change nothing.
  EXPECT_FALSE(frame.OnCommand(res::kCommandNextPane));
  EXPECT_FALSE(frame.IsDestroyed());
  frame.DestroyWindow();
}

}  // namespace
