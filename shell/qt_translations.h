// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QTranslator>
#include <string_view>

// Installs Qt's own texts (the file dialog's buttons and labels, the message
// box's) in `language`, from the system's Qt translations (Debian:
// qt6-translations-l10n) when they are there; Qt stays English otherwise.
// `translator` must outlive every window: the caller keeps it. False when
// nothing was installed.
[[nodiscard]] bool InstallQtTranslations(QTranslator& translator, std::string_view language);
