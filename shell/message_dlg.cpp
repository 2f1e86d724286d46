#include "shell/message_dlg.h"

#include "shell/widget_placement.h"

bool CMessageDlg::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  messageText = BuildMessage();
  SetDlgItemText(res::kIdMessage, messageText);
  CenterThroughController(this);
  return true;
}

std::string FormatCharacters(const char* format, const char* characters, int count, size_t bufferSize) {
  std::string out;
  int next = 0;
  const size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
  for (const char* p = format; *p != '\0' && out.size() < limit; ++p) {
    if (p[0] == '%' && p[1] == 'c') {
      const char c = next < count ? characters[next] : '\0';
      ++next;
      ++p;
      if (c == '\0') break;  // the buffer reads as a string: it ends here
      out.push_back(c);
    } else if (p[0] == '%' && p[1] == '%') {
      out.push_back('%');
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}
