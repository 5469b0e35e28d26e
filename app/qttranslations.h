#pragma once

#include <QLocale>

// Loads Qt's own translations (context menus, file dialogs, message box buttons) for the
// language of locale, as the system installs them; English stays where none is installed.
// The translator lives as long as the application.
bool installQtTranslations(const QLocale &locale = QLocale());
