// SPDX-License-Identifier: MIT
#include "aboutform.h"
#include "application.h"
#include "mainform.h"
#include "qtdialogs.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication qt(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/res/quillora.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.tarnwick.Quillora"));

    QtDialogs dialogs;
    TApplication application(dialogs);
    application.CreateForm(MainForm, dialogs);
    application.CreateForm(AboutForm, dialogs);
    application.Run();
    return 0;
}
