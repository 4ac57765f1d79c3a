// SPDX-License-Identifier: MIT
// The dialogs as the user meets them: Qt's own widgets behind the Dialogs interface.
#include "aboutform.h"
#include "application.h"
#include "fixtures.h"
#include "qtdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shows the real Qt dialogs and works them with synthetic clicks and keys. The calls that show a
// dialog block until it closes, so a test first queues a callback with onNextDialog and then makes
// the blocking call. The callback runs inside the dialog's own event loop, finds child widgets by
// type, object name or label, and closes the dialog. What it saw travels back through locals
// captured by reference, which the test compares after the call returns. A callback queued after
// the blocking call would come too late to close anything.
const QString FileFilter =
    QStringLiteral("All files (*.*)|*.*|Text files (*.txt)|*.txt|Pascal files (*.pas)|*.pas");

// Runs action on the next modal dialog as soon as it shows; action must close it.
void onNextDialog(std::function<void(QDialog &)> action)
{
    // The zero timer cannot fire before an event loop runs, and the next one to run is the loop of
    // the dialog the caller is about to show.
    QTimer::singleShot(0, [action = std::move(action)] {
        // The timer may fire before the dialog is modal, so this keeps processing events until it
        // is. On a timeout the macro returns from the lambda and action is not run.
        QTRY_VERIFY(qobject_cast<QDialog *>(QApplication::activeModalWidget()) != nullptr);
        action(*qobject_cast<QDialog *>(QApplication::activeModalWidget()));
    });
}

// Clicks the entry of list that reads text, as the user would.
bool choose(QListView *list, const QString &text)
{
    const QModelIndexList found = list->model()->match(
        list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    // visualRect gives viewport coordinates, so a row scrolled out of sight would put the click
    // outside the viewport.
    list->scrollTo(found.first());
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualRect(found.first()).center());
    // The click counts only if it made the entry current; one that missed or was ignored gives
    // false.
    return list->currentIndex() == found.first();
}

QString currentText(const QListView *list)
{
    // With no current entry the index is invalid and the result is an empty string.
    return list->currentIndex().data().toString();
}

// The parts of the font dialog, found as a user finds them: by their labels and order.
struct FontDialogParts
{
    explicit FontDialogParts(QDialog &dialog)
        : chooser(dialog.findChild<QFontDialog *>())
    {
        // Direct children only: a combo box keeps a list view of its own in its popup, which a
        // recursive search could count among these three.
        const QList<QListView *> lists =
            chooser->findChildren<QListView *>(QString(), Qt::FindDirectChildrenOnly);
        // value() gives null for a list that is not there, where indexing would assert or read
        // past the end.
        families = lists.value(0);
        styles = lists.value(1);
        sizes = lists.value(2);
        // The size box is reached through its label's buddy. The text compared includes the
        // mnemonic's ampersand, so it must match the label exactly, untranslated.
        for (QLabel *label : chooser->findChildren<QLabel *>()) {
            if (label->text() == QLatin1String("&Size"))
                sizeBox = qobject_cast<QLineEdit *>(label->buddy());
        }
        const QList<QCheckBox *> boxes = chooser->findChildren<QCheckBox *>();
        strikeOut = boxes.value(0);
        underline = boxes.value(1);
        writingSystem = chooser->findChild<QComboBox *>();
        // Searched from the outer dialog, not the chooser: the QFontDialog is itself a child of
        // the dialog shown.
        colour = dialog.findChild<QComboBox *>(QStringLiteral("fontColor"));
    }

    // Turns a part name from a test row into its widget. The names must match those in
    // fontDialogAnswersEnterAndEscFromEveryPart_data; an unknown name, or a part the constructor
    // did not find, gives null.
    QWidget *byName(const QString &name) const
    {
        const std::pair<const char *, QWidget *> parts[] = {
            {"family list", families},
            {"style list", styles},
            {"size list", sizes},
            {"size box", sizeBox},
            {"strike-out", strikeOut},
            {"underline", underline},
            {"writing system", writingSystem},
            {"colour", colour},
        };
        for (const auto &[partName, widget] : parts) {
            if (name == QLatin1String(partName))
                return widget;
        }
        return nullptr;
    }

    QFontDialog *chooser;
    QListView *families = nullptr;
    QListView *styles = nullptr;
    QListView *sizes = nullptr;
    QLineEdit *sizeBox = nullptr;
    QCheckBox *strikeOut = nullptr;
    QCheckBox *underline = nullptr;
    QComboBox *writingSystem = nullptr;
    QComboBox *colour = nullptr;
};

// The size is set in pixels, so pointSize() of this font is -1 until a size is picked in points. A
// test that finds the picked point size afterwards knows that it came from the dialog.
TFont liberationMono()
{
    QFont font(QStringLiteral("Liberation Mono"));
    font.setPixelSize(12);
    return {font, QColor(255, 255, 0)};
}

// The inodes of everything this process watches through inotify, as the kernel lists them.
QSet<quint64> watchedInodes()
{
    QSet<quint64> inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed because the links of anonymous inodes point at no real file, and QDir
    // leaves broken links out otherwise.
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System)) {
        // readlink writes no terminating NUL; the zeroed buffer and the byte held back supply it
        // for the comparison.
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds.filePath(fd));
        // A descriptor may be gone by now, such as the one that listed the directory, so a failed
        // readlink is passed over.
        if (readlink(link.constData(), target, sizeof target - 1) < 0 ||
            qstrcmp(target, "anon_inode:inotify") != 0)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : info.readAll().split('\n')) {
            const qsizetype at = line.indexOf(" ino:");
            // The kernel writes the inode in hexadecimal. For "inotify wd:1 ino:1f sdev:2", at is
            // 12, the text from 17 up to the next space is "1f", and 31 goes into the set.
            if (line.startsWith("inotify ") && at >= 0)
                inodes.insert(line.mid(at + 5).split(' ').first().toULongLong(nullptr, 16));
        }
    }
    return inodes;
}

// Gives 0 when the path cannot be examined.
quint64 inodeOf(const std::string &path)
{
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 ? quint64(info.st_ino) : 0;
}

// Whether the file dialog's list shows a file of that name, as the user sees it.
bool lists(QDialog &box, const QString &name)
{
    const auto *list = box.findChild<QListView *>(QStringLiteral("listView"));
    const QAbstractItemModel *model = list->model();
    // The view's root index is the folder on display, so the search runs over that folder's rows.
    // An empty folder has no first row, and the answer is then false.
    const QModelIndex first = model->index(0, 0, list->rootIndex());
    return first.isValid() &&
           !model->match(first, Qt::DisplayRole, name, 1, Qt::MatchExactly).isEmpty();
}

enum class Shown { Message, Save, Open, Font, Colour, About };

} // namespace

// Lets QTest carry the enum in a data column. The macro specializes a Qt template and so must
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Shown)

class tst_QtDialogs : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls a slot's _data partner first, then runs the slot once for each row it added.
    void messagesArePlainText_data();
    void messagesArePlainText();
    void saveDialogFilterNeverChangesTheName();
    void closedFileDialogWatchesNoFolder();
    void fontDialogAnswersEnterAndEscFromEveryPart_data();
    void fontDialogAnswersEnterAndEscFromEveryPart();
    void fontDialogKeepsTheChosenStyleAcrossFamilies_data();
    void fontDialogKeepsTheChosenStyleAcrossFamilies();
    void dialogsAreCentredOnEveryShowing_data();
    void dialogsAreCentredOnEveryShowing();
};

void tst_QtDialogs::messagesArePlainText_data()
{
    QTest::addColumn<bool>("errorDisplay");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("save question")
        << false << QByteArray("Save changes to <b>draft.txt?") << "Save changes to <b>draft.txt?";
    // The error display is expected to end the message with a full stop, so the text shown is one
    // character longer than the text given.
    QTest::newRow("error display") << true << QByteArray("Cannot open file /tmp/<i>x</i>&amp;")
                                   << "Cannot open file /tmp/<i>x</i>&amp;.";
}

void tst_QtDialogs::messagesArePlainText()
{
    QFETCH(bool, errorDisplay);
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    QtDialogs real;
    // Starts as a value the test does not accept, so a callback that never ran fails the
    // comparison below.
    Qt::TextFormat format = Qt::AutoText;
    QString labelText;
    onNextDialog([&](QDialog &box) {
        const QLabel *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label != nullptr);
        format = label->textFormat();
        labelText = label->text();
        box.reject();
    });
    if (errorDisplay) {
        TApplication application(real);
        application.ShowException(text.toStdString());
    } else {
        MessageDlg(real,
                   QString::fromUtf8(text),
                   TMsgDlgType::Warning,
                   {TModalResult::Yes, TModalResult::No, TModalResult::Cancel});
    }
    // label->text() returns the markup as written even when the label renders it, so the format
    // has to be checked as well as the text.
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(labelText, shown);
}

void tst_QtDialogs::saveDialogFilterNeverChangesTheName()
{
    const TempFolder folder;
    QtDialogs real;
    TFileDialog dialog(real, TFileDialog::Kind::Save, FileFilter, {.pathMustExist = true});
    dialog.SetFileName(folder.path("start.txt"));
    QStringList namesSeen;
    onNextDialog([&](QDialog &box) {
        auto *name = box.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *types = box.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(name != nullptr && types != nullptr);
        // The typed name must replace start.txt, not be added to it.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("notes.txt"));
        // Through every entry and back to "All files (*.*)", as the user picks them.
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}) {
            QTest::keyClick(types, key);
            namesSeen << name->text();
        }
        // The four keys take the combo box from entry 0 through 1, 2 and 1 back to 0, with the
        // name recorded after each.
        QCOMPARE(types->currentIndex(), 0);
        QTest::keyClick(name, Qt::Key_Return);
    });
    QVERIFY(dialog.Execute());
    QCOMPARE(namesSeen, QStringList(4, QStringLiteral("notes.txt")));
    QCOMPARE(dialog.FileName(), folder.path("notes.txt"));
    // FilterIndex counts from 1, the combo box from 0: its entry 0 is index 1 here.
    QCOMPARE(dialog.FilterIndex(), 1);

    // Opened again on another filter entry, it still offers the name last chosen.
    dialog.SetFilterIndex(3);
    QString offered;
    onNextDialog([&](QDialog &box) {
        offered = box.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
        box.reject();
    });
    QVERIFY(!dialog.Execute());
    QCOMPARE(offered, QStringLiteral("notes.txt"));
}

void tst_QtDialogs::closedFileDialogWatchesNoFolder()
{
    const TempFolder folder;
    folder.write("before.txt", "");
    const std::string folderPath = folder.path("");
    const quint64 folderInode = inodeOf(folderPath);
    // The process may hold watches that have nothing to do with the dialog, so the later checks
    // compare against this set, not against an empty one.
    const QSet<quint64> watchedBefore = watchedInodes();
    QVERIFY(!watchedBefore.contains(folderInode));
    QtDialogs real;
    TFileDialog dialog(real, TFileDialog::Kind::Open, FileFilter, {});
    dialog.SetFileName(folder.path("before.txt"));
    // The second entry, *.txt, which lets before.txt through.
    dialog.SetFilterIndex(2);
    onNextDialog([&](QDialog &box) {
        const auto close = qScopeGuard([&] { box.reject(); }); // a failed check too
        QTRY_VERIFY(lists(box, QStringLiteral("before.txt")));
        // The folder's watch is set up by the dialog's own thread: soon, not at once.
        QTRY_VERIFY(watchedInodes().contains(folderInode));
    });
    QVERIFY(!dialog.Execute());
    // Polled, as the watch may be dropped a little after Execute returns.
    QTRY_COMPARE(watchedInodes(), watchedBefore);

    // Changed while closed: shown again, the dialog lists the change and watches again,
    // on the folder, name and filter entry it had.
    folder.write("while-closed.txt", "");
    // An empty name and index 0 ask for nothing new, so the dialog must fall back on the folder,
    // name and filter of its first showing.
    dialog.SetFileName({});
    dialog.SetFilterIndex(0);
    onNextDialog([&](QDialog &box) {
        const auto close = qScopeGuard([&] { box.reject(); });
        auto &files = static_cast<QFileDialog &>(box);
        QCOMPARE(files.directory().absolutePath() + u'/', QString::fromStdString(folderPath));
        QCOMPARE(box.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(),
                 QStringLiteral("before.txt"));
        // Entry 1 counted from 0 is the filter set earlier as index 2.
        QCOMPARE(files.selectedNameFilter(), files.nameFilters().value(1));
        QTRY_VERIFY(lists(box, QStringLiteral("while-closed.txt")));
        QTRY_VERIFY(watchedInodes().contains(folderInode));
        // Written with the dialog open, so it can appear only if the list follows the folder live,
        // not merely reads it on opening.
        folder.write("while-shown.txt", "");
        QTRY_VERIFY(lists(box, QStringLiteral("while-shown.txt")));
    });
    QVERIFY(!dialog.Execute());
    QTRY_COMPARE(watchedInodes(), watchedBefore);
}

void tst_QtDialogs::fontDialogAnswersEnterAndEscFromEveryPart_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("enter");
    for (const char *part : {"family list",
                             "style list",
                             "size list",
                             "size box",
                             "strike-out",
                             "underline",
                             "writing system",
                             "colour"}) {
        // Eight parts with two keys each make 16 rows.
        QTest::addRow("Enter in the %s", part) << QString::fromLatin1(part) << true;
        QTest::addRow("Esc in the %s", part) << QString::fromLatin1(part) << false;
    }
}

void tst_QtDialogs::fontDialogAnswersEnterAndEscFromEveryPart()
{
    QFETCH(QString, part);
    QFETCH(bool, enter);
    QtDialogs real;
    TFontDialog dialog(real);
    dialog.Font = liberationMono();
    // Stays 0 for the parts that choose no size, and the size check at the end is then skipped.
    int pickedSize = 0;
    onNextDialog([&](QDialog &box) {
        const FontDialogParts parts(box);
        QWidget *widget = parts.byName(part);
        QVERIFY(widget != nullptr);
        widget->setFocus();
        if (widget == parts.sizes) {
            const QModelIndex entry = parts.sizes->model()->index(3, 0);
            pickedSize = entry.data().toInt();
            QTest::mouseClick(parts.sizes->viewport(),
                              Qt::LeftButton,
                              {},
                              parts.sizes->visualRect(entry).center());
        } else if (widget == parts.sizeBox) {
            parts.sizeBox->selectAll();
            QTest::keyClicks(parts.sizeBox, QStringLiteral("20"));
            pickedSize = 20;
        }
        QTest::keyClick(widget, enter ? Qt::Key_Return : Qt::Key_Escape);
        // Tested right after the key: a dialog still visible did not take it as an answer.
        if (box.isVisible()) {
            box.reject(); // unanswered: fail below, not by hanging here
            QFAIL("the key did not answer the dialog");
        }
    });
    // Enter must make Execute return true, Esc false.
    QCOMPARE(dialog.Execute(), enter);
    if (enter && pickedSize != 0)
        QCOMPARE(dialog.Font.font.pointSize(), pickedSize);
}

// From Liberation Mono (Regular, Bold, Italic, Bold Italic) to another family and back,
// before and after Bold Italic is chosen: the other family shows its nearest style, and
// the way back finds the style chosen, not the other family's fallback. The families are
// those the package lists install, so a missing one fails rather than skips.
void tst_QtDialogs::fontDialogKeepsTheChosenStyleAcrossFamilies_data()
{
    QTest::addColumn<QString>("family");
    // The style the other family should show for Regular, then the one for Bold Italic.
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("same names") << "Liberation Sans" << QStringList({"Regular", "Bold Italic"});
    QTest::newRow("regular named Book, italic named Oblique")
        << "DejaVu Sans Mono" << QStringList({"Book", "Bold Oblique"});
}

void tst_QtDialogs::fontDialogKeepsTheChosenStyleAcrossFamilies()
{
    QFETCH(QString, family);
    QFETCH(QStringList, shown);
    QVERIFY2(QFontDatabase::families().contains(family), qPrintable(family + " is not installed"));
    QVERIFY(QFontDatabase::styles(family).size() >= 3);
    QtDialogs real;
    TFontDialog dialog(real);
    dialog.Font = liberationMono();
    QStringList stylesSeen;
    onNextDialog([&](QDialog &box) {
        const FontDialogParts parts(box);
        const auto chooseFamily = [&](const QString &name) {
            QVERIFY(choose(parts.families, name));
            stylesSeen << currentText(parts.styles);
        };
        // The style of the font the dialog was opened with, before anything is clicked.
        stylesSeen << currentText(parts.styles);
        chooseFamily(family);
        chooseFamily(QStringLiteral("Liberation Mono"));
        QVERIFY(choose(parts.styles, QStringLiteral("Bold Italic")));
        chooseFamily(family);
        chooseFamily(QStringLiteral("Liberation Mono"));
        QTest::keyClick(parts.families, Qt::Key_Return);
    });
    QVERIFY(dialog.Execute());
    // For DejaVu Sans Mono this reads Regular, Book, Regular, Bold Oblique, Bold Italic: the
    // start, there and back, then there and back again once Bold Italic is chosen.
    QCOMPARE(stylesSeen, QStringList({"Regular", shown[0], "Regular", shown[1], "Bold Italic"}));
    // The font handed back must carry the style too, not just the list's text.
    QVERIFY(dialog.Font.font.bold());
    QVERIFY(dialog.Font.font.italic());
}

void tst_QtDialogs::dialogsAreCentredOnEveryShowing_data()
{
    QTest::addColumn<Shown>("shown");
    QTest::newRow("message box") << Shown::Message;
    QTest::newRow("save dialog") << Shown::Save;
    QTest::newRow("open dialog") << Shown::Open;
    QTest::newRow("font dialog") << Shown::Font;
    QTest::newRow("colour dialog") << Shown::Colour;
    QTest::newRow("About box") << Shown::About;
}

void tst_QtDialogs::dialogsAreCentredOnEveryShowing()
{
    QFETCH(Shown, shown);
    QtDialogs real;
    TFileDialog save(real, TFileDialog::Kind::Save, FileFilter, {});
    TFileDialog open(real, TFileDialog::Kind::Open, FileFilter, {});
    TFontDialog font(real);
    font.Font = liberationMono();
    TColorDialog colour(real);
    TAboutForm about(real);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The same dialog objects are shown twice, so a position left over from the first showing
    // would come out in the second.
    for (int showing = 1; showing <= 2; ++showing) {
        // A fresh QRect is invalid, so isValid() below fails if no dialog was caught in this pass.
        QRect frame;
        onNextDialog([&](QDialog &box) {
            // Read before reject, while the dialog is still on screen; the frame includes the
            // window manager's borders.
            frame = box.frameGeometry();
            box.reject();
        });
        switch (shown) {
        case Shown::Message:
            MessageDlg(real, QStringLiteral("Centred?"), TMsgDlgType::Warning, {TModalResult::Ok});
            break;
        case Shown::Save:
            save.Execute();
            break;
        case Shown::Open:
            open.Execute();
            break;
        case Shown::Font:
            font.Execute();
            break;
        case Shown::Colour:
            colour.Execute();
            break;
        case Shown::About:
            about.ShowModal();
            break;
        }
        QVERIFY(frame.isValid());
        const QPoint offset = frame.center() - area.center();
        // One pixel is allowed for rounding. In an area 101 pixels wide the centre is 50; a frame
        // 50 wide placed at 25 spans 25 to 74, its centre is 49, and the offset of -1 passes.
        QVERIFY2(std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1,
                 qPrintable(QStringLiteral("showing %1 is off the centre by %2, %3")
                                .arg(showing)
                                .arg(offset.x())
                                .arg(offset.y())));
    }
}

// Creates the QApplication before the test object, as widgets cannot exist without one.
QTEST_MAIN(tst_QtDialogs)
#include "tst_qtdialogs.moc"
