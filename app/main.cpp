// SPDX-License-Identifier: MIT
#include "aboutform.h"
#include "application.h"
#include "mainform.h"
#include "nosettings.h"
#include "qtdialogs.h"

#include <QApplication>
#include <QIcon>

#include <csignal>

int main(int argc, char *argv[])
{
    // A file-size limit or a closed pipe must fail the write (EFBIG, EPIPE), which a save
    // reports, instead of ending the program with every unsaved page.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    keepNoSettings();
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
