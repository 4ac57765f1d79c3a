// SPDX-License-Identifier: MIT
#include "memo.h"
#include "stringlist.h"

#include <QTest>

// Moves text between a TMemo and a TStringList through their stores and checks both directions,
// byte for byte. Each row gives the text shown, the lines the list must hold and the text that
// comes back, in which a CR LF ends each line, the last one too. A separate case builds a list
// line by line and checks that an assigned copy outlives the clearing of its source.
class tst_StringList : public QObject
{
    Q_OBJECT

private slots:
    void outThenIn_data();
    void outThenIn();
    void addAndAssign();
};

void tst_StringList::outThenIn_data()
{
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("back");

    QTest::newRow("one line") << QByteArray("abc") << QByteArrayList{"abc"}
                              << QByteArray("abc\r\n");
    QTest::newRow("two lines") << QByteArray("a\r\nb") << QByteArrayList{"a", "b"}
                               << QByteArray("a\r\nb\r\n");
    QTest::newRow("final break starts no line")
        << QByteArray("a\r\nb\r\n") << QByteArrayList{"a", "b"} << QByteArray("a\r\nb\r\n");
    QTest::newRow("empty line kept")
        << QByteArray("a\r\n\r\n") << QByteArrayList{"a", ""} << QByteArray("a\r\n\r\n");
    QTest::newRow("only a break") << QByteArray("\r\n") << QByteArrayList{""} << QByteArray("\r\n");
    QTest::newRow("empty") << QByteArray() << QByteArrayList{} << QByteArray();
    // Only CR LF divides lines here: the lone CR and lone LF stay inside the second line. The
    // lengths are explicit because the text begins with a NUL; 12 bytes go in and 14 come back,
    // with the added final break.
    QTest::newRow("bytes pass unchanged")
        << QByteArray("\0x\xff\xe9\r\n\xe2\x82\xac\rz\n", 12)
        << QByteArrayList{QByteArray("\0x\xff\xe9", 4), QByteArray("\xe2\x82\xac\rz\n")}
        << QByteArray("\0x\xff\xe9\r\n\xe2\x82\xac\rz\n\r\n", 14);
}

void tst_StringList::outThenIn()
{
    QFETCH(QByteArray, shown);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, back);

    // Through the real editing area, as a tab switch moves a page's text: out as the
    // editing area's store into the page's list, and back from the list's store.
    TMemo memo;
    memo.SetStore(TextStore(std::string_view(shown.constData(), std::size_t(shown.size()))));
    TStringList list;
    list.SetStore(memo.Store());
    QByteArrayList actual;
    for (std::size_t i = 0; i < list.Count(); ++i)
        actual << QByteArray::fromStdString(std::string(list.Strings(i)));
    QCOMPARE(actual, lines);

    // Emptied first, so that the text compared below can only have come from the list.
    memo.Clear();
    memo.SetStore(list.Store());
    QCOMPARE(QByteArray::fromStdString(memo.Store().text()), back);
}

void tst_StringList::addAndAssign()
{
    TStringList list;
    list.Add("one");
    list.Add("");
    list.Add("three");
    QCOMPARE(list.Count(), std::size_t(3));
    QCOMPARE(list.Strings(1), std::string_view());
    QCOMPARE(list.Text(), std::string("one\r\n\r\nthree\r\n"));
    TStringList copy;
    copy.Assign(list);
    QCOMPARE(copy.Strings(2), std::string_view("three"));
    list.Clear();
    QCOMPARE(list.Count(), std::size_t(0));
    QCOMPARE(copy.Count(), std::size_t(3));
}

QTEST_MAIN(tst_StringList)
#include "tst_stringlist.moc"
