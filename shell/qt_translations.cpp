// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>

bool InstallQtTranslations(QTranslator& translator, std::string_view language) {
  if (language.empty()) return false;
  // For "de" the name is qtbase_de. load() also tries shorter names, so "de_AT" can fall back to
  // qtbase_de when it has no file of its own.
  const QString name =
      QStringLiteral("qtbase_") + QString::fromUtf8(language.data(), static_cast<qsizetype>(language.size()));
  if (!translator.load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
  return QCoreApplication::installTranslator(&translator);
}
