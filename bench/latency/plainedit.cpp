// SPDX-License-Identifier: MIT
// The latency probe's yardstick: a stock QPlainTextEdit of the same Qt in a window of the
// editor's size, with the editor's font and no line wrapping (the editor never wraps), so
// that both draw the same picture for a key.
//
//   latency_plainedit [FILE [start|middle|end]]
//
// Loads FILE (UTF-8) with setPlainText, puts the caret at its start, in its middle (the
// start of its middle line; of a one-line text, the middle of that line) or at its end,
// and prints "ready" once the window has painted.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("QPlainTextEdit"));
    auto *edit = new QPlainTextEdit(&window);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(12);
    edit->setFont(font);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    window.setCentralWidget(edit);
    window.resize(397, 360);
    if (args.size() > 1) {
        QFile file(args.at(1));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "plainedit: cannot open %s\n", qPrintable(args.at(1)));
            return 1;
        }
        edit->setPlainText(QString::fromUtf8(file.readAll()));
    }
    const QString where = args.size() > 2 ? args.at(2) : QStringLiteral("start");
    QTextCursor cursor = edit->textCursor();
    if (where == QLatin1String("end")) {
        cursor.movePosition(QTextCursor::End);
    } else if (where == QLatin1String("middle")) {
        const QTextDocument *document = edit->document();
        if (document->blockCount() > 1) {
            const QTextBlock block = document->findBlockByNumber(document->blockCount() / 2);
            cursor.setPosition(block.position());
        } else {
            cursor.setPosition(document->characterCount() / 2);
        }
    }
    edit->setTextCursor(cursor);
    edit->centerCursor();
    window.show();
    edit->setFocus();
    QTimer::singleShot(0, &window, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
