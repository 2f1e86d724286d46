#pragma once
#include <string>

#include "shell/template_dialog.h"

// A dialog of the run that shows one message in static control 100 and is
// centred over the main view each time it is shown.
class CMessageDlg : public TemplateDialog {
  Q_OBJECT

 public:
  explicit CMessageDlg(int templateId, QWidget* parent = nullptr) : TemplateDialog(templateId, parent) {}

  std::string messageText;

 protected:
  bool OnInitDialog() override;
  // The text for this showing.
  virtual std::string BuildMessage() = 0;
};

// Formats `format` as the platform's wsprintf does into a zeroed buffer of
// `bufferSize` bytes, for the directives %c and %%: a NUL character ends the
// text, and it never exceeds bufferSize - 1 characters.
std::string FormatCharacters(const char* format, const char* characters, int count, size_t bufferSize);
