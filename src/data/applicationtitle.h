#pragma once

#include <QString>

// The program's name as windows, dialogs and error boxes show it.
inline const QString ApplicationTitle = QStringLiteral("แสดงผลการเรียน");
