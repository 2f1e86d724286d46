// SPDX-License-Identifier: GPL-2.0-or-later
// Every text, in every language, fits the control the English layout gives
// it: measured with the font the program draws it in (the dialog's font for
// the dialogs, the strip's own for the status strip). The Japanese texts
// need a font with Japanese glyphs (Debian: fonts-ipafont-gothic).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "res/catalogue.h"
#include "res/dialog_templates.h"
#include "res/string_table.h"
#include "shell/dialog_units.h"
#include "shell/qt_translations.h"
#include "shell/status_strip.h"
#include "shell/template_dialog.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/shown_dialogs.h"
#include "workflow/ui_types.h"
#include "workflow/update_controller.h"

namespace {

// Room a push button and a group box's title need around their text.
constexpr int kButtonMargin = 3;
constexpr int kGroupTitleMargin = 8;

QString WithoutMnemonic(QString text) {
  text.remove(QStringLiteral("(&") + text.mid(text.indexOf(QStringLiteral("(&")) + 2, 1) + QStringLiteral(")"));
  return text.remove(QLatin1Char('&'));
}

// What of `dialog` does not fit, one line a control; empty when all fits.
std::string Overflows(const TemplateDialog& dialog) {
  std::string found;
  auto note = [&](const QWidget* w, const QString& text, int need, int have) {
    found += "dialog " + std::to_string(dialog.TemplateId()) + " \"" + text.toStdString() + "\": needs " +
             std::to_string(need) + " px, has " + std::to_string(have) + " (" + w->metaObject()->className() + ")\n";
  };
  for (const QWidget* w : dialog.findChildren<QWidget*>()) {
    const QFontMetrics metrics = w->fontMetrics();
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      if (label->text().isEmpty()) continue;
      const QRect need = metrics.boundingRect(QRect(0, 0, label->width(), 100000),
                                              static_cast<int>(label->alignment()) | Qt::TextWordWrap, label->text());
      if (need.width() > label->width()) note(w, label->text(), need.width(), label->width());
      if (need.height() > label->height()) note(w, label->text(), need.height(), label->height());
    } else if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
      const int indicator = radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
                            radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio);
      const int need = indicator + metrics.horizontalAdvance(WithoutMnemonic(radio->text()));
      if (need > radio->width()) note(w, radio->text(), need, radio->width());
    } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
      const int need = metrics.horizontalAdvance(WithoutMnemonic(button->text())) + 2 * kButtonMargin;
      if (need > button->width()) note(w, button->text(), need, button->width());
      if (metrics.height() > button->height()) note(w, button->text(), metrics.height(), button->height());
    } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
      const int need = metrics.horizontalAdvance(WithoutMnemonic(group->title())) + 2 * kGroupTitleMargin;
      if (need > group->width()) note(w, group->title(), need, group->width());
    }
  }
  return found;
}

class TranslationFit : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    res::UseLanguage(GetParam());
    ASSERT_EQ(res::LanguageInUse(), GetParam());
    if (std::string(GetParam()) == "ja") {
      ASSERT_FALSE(QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
          << "no font with Japanese glyphs: install fonts-ipafont-gothic";
    }
  }
  void TearDown() override { res::UseLanguage(""); }
};

TEST_P(TranslationFit, EveryDialogTextFitsItsControl) {
  for (const ShownDialog& shown : ShownDialogs()) {
    TemplateDialog dialog(shown.dialog);
    if (!shown.message.empty()) dialog.SetDlgItemText(res::kIdMessage, shown.message);
    EXPECT_EQ(Overflows(dialog), "");
  }
}

TEST_P(TranslationFit, EveryStatusTextFitsTheStrip) {
  ControllerScope scope;
  CStatusStrip strip;
  const res::DialogTemplate* t = res::FindDialogTemplate(res::kStatusStripDialog);
  const int width = DialogUnitsToPixelsX(BaseUnitsOf(TemplateFont(t->pointSize, t->fontFamily)), t->width);
  const QFontMetrics metrics(strip.font());
  UpdateController& controller = *theController;
  controller.cameraInfoValid = true;
  std::snprintf(controller.cameraId, sizeof controller.cameraId, "%s", "NORVO JT605 ZOOM DEMO CAMERA");
  std::memcpy(controller.cameraVersion, "0105", sizeof controller.cameraVersion);
  for (int16_t state : {StatusSelectPort, StatusSearching, StatusCameraInfo}) {
    controller.SetStatus(state);
    const QString text = QString::fromUtf8(controller.statusText.c_str());
    ASSERT_FALSE(text.isEmpty()) << state;
    EXPECT_LE(2 + metrics.horizontalAdvance(text), width) << text.toStdString();
    EXPECT_LE(metrics.height(), strip.height()) << text.toStdString();
  }
}

// Qt's own buttons (the file dialog's) follow the program's language, from
// the system's Qt translations (Debian: qt6-translations-l10n).
TEST(QtTranslations, QtsOwnTextsInTheProgramsLanguage) {
  struct {
    const char* language;
    const char* cancel;  // "" when nothing is installed
  } const cases[] = {{"de", "Abbrechen"}, {"ja", "キャンセル"}, {"qps", ""}, {"", ""}};
  for (const auto& c : cases) {
    QTranslator translator;
    const bool installed = InstallQtTranslations(translator, c.language);
    EXPECT_EQ(installed, *c.cancel != '\0') << c.language << ": is qt6-translations-l10n installed?";
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    EXPECT_EQ(cancel.toStdString(), installed ? c.cancel : "Cancel") << c.language;
    QCoreApplication::removeTranslator(&translator);
  }
}

// The pseudo-language is left out: its padding is there to overflow, and
// show on screen where a text would be cut off.
INSTANTIATE_TEST_SUITE_P(Languages, TranslationFit, ::testing::Values("", "de", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return *info.param ? std::string(info.param) : std::string("en");
                         });

}  // namespace
