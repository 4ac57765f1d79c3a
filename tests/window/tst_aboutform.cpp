// SPDX-License-Identifier: MIT
// The About box, and the program's own resources.
#include "aboutform.h"
#include "fixtures.h"
#include "mainform.h"
#include "tabset.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The cache key stands for the picture: a pixmap gets a new one when it is altered or loaded
// afresh, so equal keys mean the same pixmap without comparing pixels.
QStringList contentOf(const TAboutForm &about)
{
    QStringList content;
    for (const QLabel *label : {about.Label1, about.Label2, about.Label3, about.Label4})
        content << label->text();
    content << QString::number(about.ProgramIcon->pixmap().cacheKey());
    return content;
}

} // namespace

// Most tests work on the live windows; pictures() and versionRecord() only read files built into
// the program.
class tst_AboutForm : public WindowSuite
{
    Q_OBJECT

private slots:
    void design();
    void showsTheSameContentEachTime();
    void closes_data();
    void closes();
    void mainWindowTakesNoInputWhileOpen();
    void pictures_data();
    void pictures();
    void versionRecord();
};

void tst_AboutForm::design()
{
    const TAboutForm &about = *f->about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.size(), QSize(298, 213));
    // Equal minimum and maximum sizes keep the user from resizing the box.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QVERIFY(!(about.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(about.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(about.font().pixelSize(), 13);

    QCOMPARE(about.Panel1->geometry(), QRect(0, 0, 297, 177));
    QCOMPARE(about.ProgramIcon->geometry(), QRect(10, 8, 169, 103));
    // The 240 by 180 picture is stretched to fill a 169 by 103 label, so its proportions change
    // from 4:3 to about 1.64:1.
    QVERIFY(about.ProgramIcon->hasScaledContents());
    QCOMPARE(about.ProgramIcon->pixmap().size(), QSize(240, 180));

    QCOMPARE(about.Label1->text(), QStringLiteral("Tarnwick"));
    QCOMPARE(about.Label1->pos(), QPoint(208, 8));
    QCOMPARE(about.Label2->pos(), QPoint(200, 32));
    QVERIFY(about.Label3->text().endsWith(QLatin1String(".example")));
    QCOMPARE(about.Label3->pos(), QPoint(8, 112));
    QVERIFY(about.Label4->text().startsWith(QLatin1String("mailto:")));
    QVERIFY(about.Label4->text().endsWith(QLatin1String(".example")));
    QCOMPARE(about.Label4->pos(), QPoint(8, 136));
    for (const QLabel *address : {about.Label3, about.Label4}) {
        QCOMPARE(address->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        QVERIFY(address->font().bold());
        QCOMPARE(address->font().pixelSize(), 13);
    }
    for (const QLabel *label : {about.Label1, about.Label2, about.Label3, about.Label4}) {
        // The addresses look like links but are plain text: they cannot be selected, and a click
        // opens nothing.
        QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
        QVERIFY(!label->openExternalLinks());
    }

    const QPushButton &ok = *about.OKButton;
    QCOMPARE(ok.geometry(), QRect(7, 178, 77, 27));
    QCOMPARE(ok.text(), QStringLiteral("OK"));
    QVERIFY(!ok.icon().isNull());
    QVERIFY(ok.isDefault());
    QVERIFY(ok.font().bold());
    QCOMPARE(ok.font().pixelSize(), 11);
    QCOMPARE(ok.palette().color(QPalette::ButtonText), QColor(Qt::black));
}

void tst_AboutForm::showsTheSameContentEachTime()
{
    QStringList first, second;
    // Both handlers are queued before the first trigger, one for each opening, and read the labels
    // during that opening.
    f->dialogs.expectModal([&](QDialog &) { first = contentOf(*f->about); });
    f->dialogs.expectModal([&](QDialog &) { second = contentOf(*f->about); });
    f->form->HelpAbout->trigger();
    f->form->HelpAbout->trigger();
    QCOMPARE(f->dialogs.shown().size(), std::size_t(2));
    QCOMPARE(f->dialogs.shown().front().objectName, QStringLiteral("AboutForm"));
    // Without this, two lists that were never filled would compare equal.
    QVERIFY(!first.isEmpty());
    QCOMPARE(second, first);
}

void tst_AboutForm::closes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("close box") << "close";
}

void tst_AboutForm::closes()
{
    QFETCH(QString, how);
    // Neither Rejected (0) nor Accepted (1), so a dialog that never ran cannot pass for either.
    int result = -1;
    bool okFocused = false;
    f->dialogs.expectModal([&](QDialog &dialog) {
        // Has to be scheduled before exec(), which blocks; the timer then fires inside the
        // dialog's own event loop.
        QTimer::singleShot(0, &dialog, [&] {
            // Focus is only meaningful once the window is active, hence the wait. The outcome is
            // stored and checked after the dialog has closed, because a failing QVERIFY in here
            // would leave only the lambda, with the dialog still open.
            okFocused = QTest::qWaitForWindowActive(&dialog) &&
                        QApplication::focusWidget() == f->about->OKButton;
            if (how == QLatin1String("ok"))
                QTest::mouseClick(f->about->OKButton, Qt::LeftButton);
            else if (how == QLatin1String("enter"))
                QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
            else
                dialog.close();
        });
        result = dialog.exec();
    });
    f->form->HelpAbout->trigger();
    QVERIFY(okFocused);
    QCOMPARE(result,
             how == QLatin1String("close") ? int(QDialog::Rejected) : int(QDialog::Accepted));
    QVERIFY(!f->about->isVisible());
}

void tst_AboutForm::mainWindowTakesNoInputWhileOpen()
{
    int tabsWhileOpen = -1;
    f->dialogs.expectModal([&](QDialog &dialog) {
        QTimer::singleShot(0, &dialog, [&] {
            // The keys enter at the window, where a modal dialog blocks them. If they got through,
            // Ctrl+N would add a tab and A would put a letter in the memo.
            QTest::keyClick(f->form->windowHandle(), Qt::Key_N, Qt::ControlModifier);
            QTest::keyClick(f->form->windowHandle(), Qt::Key_A);
            tabsWhileOpen = f->form->TabSet1->TabCount();
            // Without this exec() would not return and the test would hang.
            dialog.accept();
        });
        dialog.exec();
    });
    f->form->HelpAbout->trigger();
    QCOMPARE(tabsWhileOpen, 1);
    QCOMPARE(f->memoText(), std::string());
}

void tst_AboutForm::pictures_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QSize>("size");
    // An upper limit for the palette, not an exact count.
    QTest::addColumn<int>("colours");
    QTest::newRow("application icon") << ":/res/quillora.png" << QSize(32, 32) << 16;
    QTest::newRow("main window icon") << ":/res/mainform.png" << QSize(32, 32) << 16;
    QTest::newRow("About picture") << ":/res/about.bmp" << QSize(240, 180) << 256;
}

void tst_AboutForm::pictures()
{
    QFETCH(QString, resource);
    QFETCH(QSize, size);
    QFETCH(int, colours);
    const QImage image(resource);
    // A resource that is missing or unreadable gives a null image, whose size is 0 by 0, so it
    // already fails here.
    QCOMPARE(image.size(), size);
    // colorCount() is 0 for images without a palette, so the format is checked first. A limit of
    // 16 then admits 5 to 16 colours, and 256 admits 65 to 256.
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QVERIFY(image.colorCount() <= colours);
    QVERIFY(image.colorCount() > colours / 4); // a real palette, not a blank
}

void tst_AboutForm::versionRecord()
{
    QFile file(QStringLiteral(":/res/version.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Malformed JSON ends up as an empty object, whose values read as empty strings, so it shows
    // in the first comparison below.
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(record.value("FileVersion").toString(), QStringLiteral("1.0.0.0"));
    QCOMPARE(record.value("ProductVersion").toString(), QStringLiteral("1.0.0.0"));
    QCOMPARE(record.value("ProductName").toString(), QStringLiteral("Quillora"));
    QCOMPARE(record.value("OriginalFilename").toString(), QStringLiteral("Quillora"));
    QCOMPARE(record.value("CompanyName").toString(), QStringLiteral("Tarnwick"));
}

QTEST_MAIN(tst_AboutForm)
#include "tst_aboutform.moc"
