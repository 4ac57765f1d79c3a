// SPDX-License-Identifier: MIT
#include "bytemapping.h"
#include "pagetable.h"

#include <QTest>

// Checks how a page gets its file name and tab caption from a path, and how the global page table
// reports unsaved pages and free slots. Each naming row follows the order of the program:
// PageFileName turns the path into a name, and PageCaption then makes the caption from that name,
// not from the path. The caption's length is also checked against ByteMapping::Decode, so that
// what counts as one character agrees with what the editor shows. The page table test changes the
// shared Pages array and so clears it first.
class tst_PageTable : public QObject
{
    Q_OBJECT

private slots:
    void namingRule_data();
    void namingRule();
    void captionNeverCutsInsideACharacter();
    void allPagesSavedAndFreeSlots();
};

// Each row holds a path, the name with its ASCII capitals lowered, and a caption: the part after
// the last separator, with its first letter raised, cut to twelve characters.
void tst_PageTable::namingRule_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<QByteArray>("caption");

    QTest::newRow("windows path") << QByteArray("C:\\Docs\\README.TXT")
                                  << QByteArray("c:\\docs\\readme.txt") << QByteArray("Readme.txt");
    QTest::newRow("cut to twelve")
        << QByteArray("averylongfilename.txt") << QByteArray("averylongfilename.txt")
        << QByteArray("Averylongfil");
    QTest::newRow("exactly twelve")
        << QByteArray("/tmp/abcdefghijkl") << QByteArray("/tmp/abcdefghijkl")
        << QByteArray("Abcdefghijkl");
    // A digit has no capital form and stays, while the N further on is still lowered. The space
    // counts towards the twelve.
    QTest::newRow("digit first") << QByteArray("/home/u/2024 Notes.txt")
                                 << QByteArray("/home/u/2024 notes.txt")
                                 << QByteArray("2024 notes.t");
    // Letters outside ASCII are changed in neither direction: both É stay as they are, and just
    // the T between them is lowered.
    QTest::newRow("non-ASCII capital first kept")
        << QByteArray("/home/u/\xc3\x89T\xc3\x89.txt")
        << QByteArray("/home/u/\xc3\x89t\xc3\x89.txt") << QByteArray("\xc3\x89t\xc3\x89.txt");
    QTest::newRow("linux path") << QByteArray("/home/Ann/Letters/Draft.TXT")
                                << QByteArray("/home/ann/letters/draft.txt")
                                << QByteArray("Draft.txt");
    QTest::newRow("colon is a separator")
        << QByteArray("/srv/a:b.txt") << QByteArray("/srv/a:b.txt") << QByteArray("B.txt");
    // The separator furthest to the right decides, whichever kind it is; here that is the second
    // backslash.
    QTest::newRow("last of mixed separators")
        << QByteArray("/a\\b/c\\D.txt") << QByteArray("/a\\b/c\\d.txt") << QByteArray("D.txt");
    QTest::newRow("no separator") << QByteArray("notes") << QByteArray("notes")
                                  << QByteArray("Notes");
    // Nothing follows the separator, so the caption is empty and there is no first letter to
    // raise.
    QTest::newRow("ends in separator")
        << QByteArray("/tmp/") << QByteArray("/tmp/") << QByteArray("");
    // Twelve characters of two bytes each, then more: the cut counts characters.
    QTest::newRow("multi-byte cut")
        << QByteArray("/t/\xd0\x90\xd0\x91\xd0\x92\xd0\x93\xd0\x94\xd0\x95\xd0\x96\xd0\x97\xd0\x98"
                      "\xd0\x99\xd0\x9a\xd0\x9b\xd0\x9c\xd0\x9d")
        << QByteArray("/t/\xd0\x90\xd0\x91\xd0\x92\xd0\x93\xd0\x94\xd0\x95\xd0\x96\xd0\x97\xd0\x98"
                      "\xd0\x99\xd0\x9a\xd0\x9b\xd0\x9c\xd0\x9d")
        << QByteArray("\xd0\x90\xd0\x91\xd0\x92\xd0\x93\xd0\x94\xd0\x95\xd0\x96\xd0\x97\xd0\x98"
                      "\xd0\x99\xd0\x9a\xd0\x9b");
    // One letter, four emoji and seven letters make twelve. Counting UTF-16 units, where an emoji
    // takes two, would cut four letters too early.
    QTest::newRow("four-byte characters")
        << QByteArray("/t/a\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80"
                      "bcdefghijk")
        << QByteArray("/t/a\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80"
                      "bcdefghijk")
        << QByteArray("A\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80"
                      "bcdefgh");
    QTest::newRow("invalid bytes count one each")
        << QByteArray("/t/\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9")
        << QByteArray("/t/\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9")
        << QByteArray("\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9");
    // The tab shows each byte of an ill-formed sequence, and of a code point the text
    // widget would alter, as a placeholder of its own: each counts as one character.
    QTest::newRow("overlong sequences count per byte")
        << QByteArray("/t/\xe0\x80\x80\xe0\x80\x80\xe0\x80\x80\xe0\x80\x80\xe0\x80\x80")
        << QByteArray("/t/\xe0\x80\x80\xe0\x80\x80\xe0\x80\x80\xe0\x80\x80\xe0\x80\x80")
        << QByteArray("\xe0\x80\x80\xe0\x80\x80\xe0\x80\x80\xe0\x80\x80");
    QTest::newRow("surrogate halves count per byte")
        << QByteArray("/t/\xed\xa0\x80\xed\xa0\x80\xed\xa0\x80\xed\xa0\x80\xed\xb0\x80")
        << QByteArray("/t/\xed\xa0\x80\xed\xa0\x80\xed\xa0\x80\xed\xa0\x80\xed\xb0\x80")
        << QByteArray("\xed\xa0\x80\xed\xa0\x80\xed\xa0\x80\xed\xa0\x80");
    // The letter and three separators of three bytes make ten, which leaves two places: the fourth
    // separator is cut after its second byte.
    QTest::newRow("line separator counts per byte")
        << QByteArray("/t/a\xe2\x80\xa8\xe2\x80\xa8\xe2\x80\xa8\xe2\x80\xa8z")
        << QByteArray("/t/a\xe2\x80\xa8\xe2\x80\xa8\xe2\x80\xa8\xe2\x80\xa8z")
        << QByteArray("A\xe2\x80\xa8\xe2\x80\xa8\xe2\x80\xa8\xe2\x80");
    QTest::newRow("noncharacter counts per byte")
        << QByteArray("/t/abcdefghij\xef\xb7\x90") << QByteArray("/t/abcdefghij\xef\xb7\x90")
        << QByteArray("Abcdefghij\xef\xb7");
    // Eleven letters and the break make twelve characters in thirteen bytes, so the LF must not be
    // cut from its CR.
    QTest::newRow("CR LF shows as one break")
        << QByteArray("/t/abcdefghijk\r\nxyz") << QByteArray("/t/abcdefghijk\r\nxyz")
        << QByteArray("Abcdefghijk\r\n");
    // The first character is a line feed, so nothing is raised: the a in third place stays small.
    QTest::newRow("lone CR and LF count one each")
        << QByteArray("/t/\n\rabcdefghijkl") << QByteArray("/t/\n\rabcdefghijkl")
        << QByteArray("\n\rabcdefghij");
}

void tst_PageTable::namingRule()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, fileName);
    QFETCH(QByteArray, caption);

    const std::string name = PageFileName(path.toStdString());
    QCOMPARE(QByteArray::fromStdString(name), fileName);
    QCOMPARE(QByteArray::fromStdString(PageCaption(name)), caption);

    // The tab shows the first twelve characters of what the whole name part would show.
    const std::size_t separator = name.find_last_of("/\\:");
    // Without a separator the whole name is the name part. The offset found in name fits fileName,
    // because the two were compared above.
    const QByteArray part =
        fileName.mid(separator == std::string::npos ? 0 : qsizetype(separator) + 1);
    // Taken as UCS-4 so that a surrogate pair counts as one character, as it does in the caption.
    const QList<uint> shownPart = ByteMapping::Decode(part.toStdString()).toUcs4();
    const QList<uint> shown = ByteMapping::Decode(caption.toStdString()).toUcs4();
    QCOMPARE(shown.size(), std::min<qsizetype>(shownPart.size(), 12));
    // The first character is left out because the caption may have raised it. For an empty caption
    // the length is -1, which mid takes as all that remains, and that is empty too.
    QCOMPARE(shown.mid(1), shownPart.mid(1, shown.size() - 1));
}

void tst_PageTable::captionNeverCutsInsideACharacter()
{
    // A three-byte character straddling the twelfth place stays whole or goes whole.
    const std::string name = "/t/abcdefghijk\xe2\x82\xac"
                             "xyz";
    // The euro sign is the twelfth character and is kept with all three of its bytes, while xyz is
    // dropped.
    QCOMPARE(QByteArray::fromStdString(PageCaption(name)), QByteArray("Abcdefghijk\xe2\x82\xac"));
    const std::string truncated = "/t/abcdefghijk\xe2\x82"; // a sequence cut short
    // Without its last byte the sequence is two separate characters, so E2 takes the twelfth place
    // and 82 is cut.
    QCOMPARE(QByteArray::fromStdString(PageCaption(truncated)), QByteArray("Abcdefghijk\xe2"));
}

void tst_PageTable::allPagesSavedAndFreeSlots()
{
    // Pages is shared by the whole program, so each slot is put back to its initial state before
    // anything is counted.
    for (TPageRec &page : Pages) {
        page = TPageRec{};
    }
    QVERIFY(AllPagesSaved());
    QCOMPARE(FirstFreePage(), 0);
    Pages[0].Lines = std::make_unique<TStringList>();
    Pages[1].Lines = std::make_unique<TStringList>();
    // Having Lines is what makes a slot taken: with 0 and 1 filled, the lowest free one is 2.
    QCOMPARE(FirstFreePage(), 2);
    // This slot has no Lines, yet its flag alone is enough to report unsaved pages.
    Pages[7].Modified = true;
    QVERIFY(!AllPagesSaved());
    for (TPageRec &page : Pages) {
        page.Lines = std::make_unique<TStringList>();
        page.Modified = false;
    }
    // With each slot taken there is no index to return, and the answer is -1. Callers have to test
    // for it before they use it as an index.
    QCOMPARE(FirstFreePage(), -1);
    // Filled pages count as saved as long as none is marked modified.
    QVERIFY(AllPagesSaved());
}

// Neither the naming functions nor the page table needs an application object, so none is created.
QTEST_APPLESS_MAIN(tst_PageTable)
#include "tst_pagetable.moc"
