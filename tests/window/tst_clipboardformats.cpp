// SPDX-License-Identifier: MIT
// What the editing area offers other programs when it copies or drags text.
#include "editorview.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <memory>

class TestClipboardFormats : public QObject
{
    Q_OBJECT

private slots:
    void textIsOfferedUnderEveryTextName();
};

void TestClipboardFormats::textIsOfferedUnderEveryTextName()
{
    // A byte that is not UTF-8, a line break, a character beyond the BMP.
    const std::string bytes = "caf\xe9 \xff\r\nnext \xf0\x9f\x94\xa5";
    const QByteArray shown = "caf\xef\xbf\xbd \xef\xbf\xbd\nnext \xf0\x9f\x94\xa5";
    EditorView view;
    view.setText(TextStore(bytes));
    view.selectAll();
    // The drag's data and the clipboard's are the same kind.
    const std::unique_ptr<QMimeData> dragged(view.selectionMimeData());
    view.copy();
    for (const QMimeData *data :
         {static_cast<const QMimeData *>(dragged.get()), QApplication::clipboard()->mimeData()}) {
        QVERIFY(data);
        const QStringList formats = data->formats();
        QVERIFY2(formats.contains(QStringLiteral("text/plain")), qPrintable(formats.join(u' ')));
        QVERIFY(formats.contains(QStringLiteral("text/plain;charset=utf-8")));
        QVERIFY(data->hasFormat(QStringLiteral("text/plain;charset=utf-8")));
        QVERIFY(data->hasText());
        QCOMPARE(data->text(), QString::fromUtf8(shown));
        QCOMPARE(data->data(QStringLiteral("text/plain")), shown);
        QCOMPARE(data->data(QStringLiteral("text/plain;charset=utf-8")), shown);
        QCOMPARE(data->data(QStringLiteral("application/x-quillora-bytes")),
                 QByteArray::fromStdString(bytes));
    }
}

QTEST_MAIN(TestClipboardFormats)
#include "tst_clipboardformats.moc"
