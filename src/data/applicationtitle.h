#pragma once

#include <QString>

// The program's name as windows, dialogs and error boxes show it.
inline const QString ApplicationTitle = QStringLiteral("แสดงผลการเรียน");
// The application object's name, as the desktop knows the program.
inline const QString ApplicationName = QStringLiteral("results-display");
