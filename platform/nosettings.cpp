// SPDX-License-Identifier: MIT
#include "nosettings.h"

#include <QSettings>

void keepNoSettings()
{
    // A path below a file that is not a folder: opening fails and so does creating the
    // folders on the way, for root too, and nothing else in the system is touched.
    const QString nowhere = QStringLiteral("/dev/null");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, nowhere);
    }
}
