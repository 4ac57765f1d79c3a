// SPDX-License-Identifier: MIT
#include "closer.h"
#include "exceptions.h"
#include "faults.h"
#include "fixtures.h"
#include "linebreaks.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Uses lstat, so a symbolic link is described itself and not its target; the symlink cases need
// that to see that a save left the links in place.
struct stat statOf(const std::string &path)
{
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0)
        throw std::runtime_error("no " + path);
    return st;
}

// The message of what action raises, or "" when it raises nothing.
template<class Action> QString failureOf(Action &&action)
{
    // Only Exception is turned into text. Anything else thrown passes on to the caller, so an
    // unexpected kind of failure is not mistaken for a message.
    try {
        action();
    } catch (const Exception &e) {
        return QString::fromStdString(e.Message());
    }
    return {};
}

// How many of this process's descriptors are open on files whose names are gone.
int openDeletedFiles()
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // The entries are symbolic links, and Linux adds " (deleted)" to the target of one whose file
    // has lost its name. Such a link leads nowhere, and QDir lists broken links only with the
    // System filter.
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System))
        count += QFile::symLinkTarget(fds.filePath(fd)).endsWith(QLatin1String(" (deleted)"));
    return count;
}

} // namespace

// Exercises TextFile against real files, each case in a temporary folder of its own. The reading
// cases check the conversion to CR LF, the refusals and the limit. The saving cases look at what a
// save leaves behind: the contents, the mode and owner, the links, and the folder's entries, where
// a leftover working file would show. The last two count open descriptors to see that a replaced
// file gets closed, in this process and in a forked child.
class tst_TextFile : public QObject
{
    Q_OBJECT

private slots:
    void normalizesLineBreaks_data();
    void normalizesLineBreaks();
    void readsEveryByte();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
    void refusesAFileOverTheLimitBeforeReading();
    void readTextConvertsLineBreaksAsItReads();
    void readTextChecksTheLimitAfterTheConversion_data();
    void readTextChecksTheLimitAfterTheConversion();

    void savesNewFileWithTheUsualMode();
    void newFileTakesTheFolderDefaultAcl();
    void newFileThatCannotBeWrittenIsRemoved();
    void saveKeepsModeAndOwner_data();
    void saveKeepsModeAndOwner();
    void saveThroughSymlinksWritesTheTarget();
    void saveKeepsHardLinksTogether();
    void saveReplacesARunningProgram();
    void saveRefusesATargetThatIsNotAFile();
    void saveIntoAMissingFolderCannotCreate();
    void fullDiskLeavesTheOldFile_data();
    void fullDiskLeavesTheOldFile();
    void saveWritesThePathAsGiven();
    void replacedFileIsClosedAfterTheSave();
    void replacedFileIsClosedAtOnceInAForkedChild();
};

void tst_TextFile::normalizesLineBreaks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("normalized");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR") << QByteArray("a\rb") << QByteArray("a\r\nb");
    QTest::newRow("CR LF stays") << QByteArray("a\r\nb") << QByteArray("a\r\nb");
    // A CR pairs only with an LF right after it, so LF CR is two breaks and becomes four bytes. In
    // the next row the first CR stands alone and the second pairs with the LF: again two breaks.
    QTest::newRow("LF CR is two breaks") << QByteArray("\n\r") << QByteArray("\r\n\r\n");
    QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QByteArray("\r\n\r\n");
    QTest::newRow("lone CR at the end") << QByteArray("x\r") << QByteArray("x\r\n");
    QTest::newRow("mixed") << QByteArray("1\r\n2\n3\r4\n\n5")
                           << QByteArray("1\r\n2\r\n3\r\n4\r\n\r\n5");
    // Unicode also counts U+0085 and U+2028 as line ends, but the conversion works on bytes and
    // knows only CR and LF. The length of 6 keeps the leading NUL in the text.
    QTest::newRow("other bytes untouched")
        << QByteArray("\0\xff\x85\xe2\x80\xa8", 6) << QByteArray("\0\xff\x85\xe2\x80\xa8", 6);
}

void tst_TextFile::normalizesLineBreaks()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, normalized);
    const TempFolder folder;
    const std::string once =
        TextFile::ReadText(folder.write("text", text.toStdString()), 1 << 20).text();
    QCOMPARE(bytes(once), normalized);
    // Reading the converted text again must change nothing, or each opening and saving of a file
    // would add breaks.
    QCOMPARE(bytes(TextFile::ReadText(folder.write("again", once), 1 << 20).text()), normalized);
}

void tst_TextFile::readsEveryByte()
{
    const TempFolder folder;
    std::string all;
    std::string expected; // every byte as it is, but LF and CR alone become CR LF
    // In rising order LF (10) comes before CR (13) with two bytes between them, so neither is part
    // of a CR LF and both grow to two bytes.
    for (int b = 0; b < 256; ++b) {
        all += char(b);
        expected += b == '\n' || b == '\r' ? std::string("\r\n") : std::string(1, char(b));
    }
    all += std::string(100000, 'x');
    expected += std::string(100000, 'x');
    QCOMPARE(bytes(TextFile::ReadText(folder.write("all", all), 1 << 20).text()), bytes(expected));
    QCOMPARE(bytes(TextFile::ReadText(folder.write("empty", ""), 1 << 20).text()), QByteArray());
}

void tst_TextFile::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing"
                             << "Cannot open file %1";
    QTest::newRow("folder") << "folder"
                            << "Cannot open file %1";
    // Opening a FIFO to read normally blocks until a writer comes, so this row also shows that the
    // reader does not hang.
    QTest::newRow("FIFO without a writer") << "fifo"
                                           << "Cannot open file %1";
    QTest::newRow("endless device") << "/dev/zero"
                                    << "Cannot open file %1";
    // This opens like a file, but reading from its start fails because nothing is mapped at
    // address 0. It reaches the error path that comes after a successful open.
    QTest::newRow("read error after opening") << "/proc/self/mem"
                                              << "Error reading file";
}

void tst_TextFile::refusesWhatItCannotRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const TempFolder folder;
    // A kind that starts with a slash is a path of the system, used as it is. The others are names
    // in the temporary folder, where "missing" is never created.
    std::string path = kind.startsWith(u'/') ? kind.toStdString() : folder.path(kind.toStdString());
    if (kind == QLatin1String("folder"))
        QCOMPARE(::mkdir(path.c_str(), 0755), 0);
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(path.c_str(), 0644), 0);
    // The read error's message has no %1, so arg leaves that text unchanged.
    QCOMPARE(failureOf([&] { TextFile::ReadText(path, 1 << 20); }),
             message.arg(QString::fromStdString(path)));
}

void tst_TextFile::refusesAFileOverTheLimitBeforeReading()
{
    const TempFolder folder;
    const std::string path = folder.write("sparse", "");
    // Five gigabytes of nothing: refused by its size, so nothing is allocated or read.
    QCOMPARE(::truncate(path.c_str(), off_t(5) << 30), 0);
    QCOMPARE(failureOf([&] { TextFile::ReadText(path, 1 << 20); }),
             QStringLiteral("Text exceeds memo capacity"));
    // The limit is inclusive: the same 1000 bytes are refused at 999 and read at 1000. They are
    // all NULs, so no conversion changes the size.
    QCOMPARE(::truncate(path.c_str(), 1000), 0);
    QCOMPARE(failureOf([&] { TextFile::ReadText(path, 999); }),
             QStringLiteral("Text exceeds memo capacity"));
    QCOMPARE(TextFile::ReadText(path, 1000).size(), std::size_t(1000));
}

void tst_TextFile::readTextConvertsLineBreaksAsItReads()
{
    const TempFolder folder;
    QVERIFY(TextFile::ReadText(folder.write("small", "a\nb\r\nc\rd\r"), 100) ==
            "a\r\nb\r\nc\r\nd\r\n");
    // Larger than one block read, with breaks of every kind across the blocks' seams.
    std::string text;
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
        text += std::string(std::size_t(i % 97), 'x') + (i % 3 == 0   ? "\n"
                                                         : i % 3 == 1 ? "\r"
                                                                      : "\r\n");
    // Conversion at most doubles a text, when it is nothing but lone breaks, so twice the size can
    // never be refused.
    const TextStore read = TextFile::ReadText(folder.write("large", text), text.size() * 2);
    QCOMPARE(bytes(read.text()), bytes(NormalizeLineBreaks(text)));
}

void tst_TextFile::readTextChecksTheLimitAfterTheConversion_data()
{
    // The limit counts the converted text less a final line break, so that a text the
    // editor gave a final break (a page switch does) opens again.
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("fits");
    // Six LFs become 12 bytes; less the final CR LF that is 10, which fits a limit of 10 and not
    // the 9 of the next row.
    QTest::newRow("breaks made CR LF, the last not counted") << QByteArray(6, '\n') << 10 << true;
    QTest::newRow("breaks made CR LF, one past") << QByteArray(6, '\n') << 9 << false;
    QTest::newRow("the limit without a final break") << QByteArray("0123456789") << 10 << true;
    QTest::newRow("one past without a final break") << QByteArray("0123456789") << 9 << false;
    QTest::newRow("the limit and a final break") << QByteArray("0123456789\r\n") << 10 << true;
    // Nine digits and two converted breaks are 13 bytes. Only the last break is left out, so 11
    // count against 10.
    QTest::newRow("a second final break counts") << QByteArray("012345678\n\n") << 10 << false;
}

void tst_TextFile::readTextChecksTheLimitAfterTheConversion()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, limit);
    QFETCH(bool, fits);
    const TempFolder folder;
    const std::string path = folder.write("text", contents.toStdString());
    // The final break is not counted but is still kept, so the text read may be longer than the
    // limit: 12 bytes for a limit of 10 in the first row.
    if (fits)
        QVERIFY(TextFile::ReadText(path, std::size_t(limit)).size() >= std::size_t(limit));
    else
        QCOMPARE(failureOf([&] { TextFile::ReadText(path, std::size_t(limit)); }),
                 QStringLiteral("Text exceeds memo capacity"));
}

void tst_TextFile::savesNewFileWithTheUsualMode()
{
    const TempFolder folder;
    // The umask belongs to the whole process. It is fixed so that 0666 less 022 gives 0644
    // wherever the test runs, and put back before the comparisons, because a failed QCOMPARE
    // returns at once.
    const mode_t mask = ::umask(022);
    const std::string path = folder.path("new.txt");
    TextFile::Write(path, "text\r\n");
    ::umask(mask);
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray("text\r\n"));
    QCOMPARE(statOf(path).st_mode & 07777, mode_t(0644));
    // The new file is the folder's only entry: the save left no working file beside it.
    QCOMPARE(folder.entries(), QStringList{"new.txt"});
}

void tst_TextFile::newFileTakesTheFolderDefaultAcl()
{
    const TempFolder folder;
    const std::string shared = folder.path("shared");
    QCOMPARE(::mkdir(shared.c_str(), 0755), 0);
    // These entries amount to 0664, while the umask set below would give 0644, so the mode tells
    // which of the two was applied. A setfacl that cannot be started also gives a nonzero result
    // and skips the case.
    if (QProcess::execute(QStringLiteral("setfacl"),
                          {"-d", "-m", "u::rw,g::rw,o::r", QString::fromStdString(shared)}) != 0)
        QSKIP("setfacl is missing or the file system takes no ACL");
    const mode_t mask = ::umask(022);
    const std::string path = shared + "/new.txt";
    TextFile::Write(path, "text");
    ::umask(mask);
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray("text"));
    QCOMPARE(statOf(path).st_mode & 07777, mode_t(0664)); // the ACL decides, not the umask
}

void tst_TextFile::newFileThatCannotBeWrittenIsRemoved()
{
    const TempFolder folder;
    QString failure;
    {
        // 12000 bytes do not fit in 8192, so the write fails after the file could be created. The
        // limit is confined to this block, and the comparisons run after it.
        const FileSizeLimit full(8192);
        failure =
            failureOf([&] { TextFile::Write(folder.path("new.txt"), std::string(12000, 'n')); });
    }
    QCOMPARE(failure, QStringLiteral("Error writing file"));
    // Not even a partial file may stay under the new name.
    QCOMPARE(folder.entries(), QStringList());
}

void tst_TextFile::saveKeepsModeAndOwner_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherOwner");
    QTest::newRow("0640") << 0640 << false;
    // Linux can clear the setuid bit when a file is written or changes owner, so this row fails if
    // a save does not end with the bit set.
    QTest::newRow("setuid") << 04755 << false;
    QTest::newRow("read-only 0444") << 0444 << false;
    QTest::newRow("another user's file") << 0664 << true;
}

void tst_TextFile::saveKeepsModeAndOwner()
{
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    // Only root may give a file away, so this row is skipped for other users.
    if (otherOwner && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    const TempFolder folder;
    const std::string path = folder.write("f.txt", "old");
    if (otherOwner)
        QCOMPARE(::chown(path.c_str(), 65534, 65534), 0);
    // The mode is set after the owner, since a chown can clear setuid and setgid bits.
    QCOMPARE(::chmod(path.c_str(), mode_t(mode)), 0);
    // The expected values are read back from the file rather than taken from the row, so the save
    // is held to what the file system really stored.
    const struct stat before = statOf(path);

    // Of the modes listed only 0444 lacks the owner's write bit. Root passes the permission check,
    // so the row runs only there.
    if (::geteuid() != 0 && !(mode & 0200))
        QSKIP("writing a read-only file needs root");
    TextFile::Write(path, "new");

    const struct stat after = statOf(path);
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray("new"));
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(folder.entries(), QStringList{"f.txt"});
}

void tst_TextFile::saveThroughSymlinksWritesTheTarget()
{
    const TempFolder folder;
    QCOMPARE(::mkdir(folder.path("sub").c_str(), 0755), 0);
    folder.write("sub/target.txt", "old");
    // A relative target counts from the folder of the link, not from the working directory of the
    // process.
    QCOMPARE(::symlink("sub/target.txt", folder.path("link1").c_str()), 0);
    QCOMPARE(::symlink("link1", folder.path("link2").c_str()), 0); // a chain, relative
    // The save must follow link2 to link1 to sub/target.txt. Replacing the name it was given would
    // turn link2 into a plain file and leave the target old.
    TextFile::Write(folder.path("link2"), "new");
    QCOMPARE(bytes(TempFolder::read(folder.path("sub/target.txt"))), QByteArray("new"));
    QVERIFY(S_ISLNK(statOf(folder.path("link1")).st_mode));
    QVERIFY(S_ISLNK(statOf(folder.path("link2")).st_mode));

    // The target does not exist yet: the save must create it where the link points and keep the
    // link.
    QCOMPARE(::symlink("sub/created.txt", folder.path("dangling").c_str()), 0);
    TextFile::Write(folder.path("dangling"), "made");
    QCOMPARE(bytes(TempFolder::read(folder.path("sub/created.txt"))), QByteArray("made"));
    QVERIFY(S_ISLNK(statOf(folder.path("dangling")).st_mode));
}

void tst_TextFile::saveKeepsHardLinksTogether()
{
    const TempFolder folder;
    const std::string first = folder.write("first", "old");
    const std::string second = folder.path("second");
    QCOMPARE(::link(first.c_str(), second.c_str()), 0);
    // Both names share one inode. Putting a new file in place of first would leave second with the
    // old text, so the same inode must take the new text and keep its two links.
    const ino_t inode = statOf(first).st_ino;
    TextFile::Write(first, "new text");
    QCOMPARE(bytes(TempFolder::read(second)), QByteArray("new text"));
    QCOMPARE(statOf(first).st_ino, inode);
    QCOMPARE(statOf(second).st_nlink, nlink_t(2));
}

void tst_TextFile::saveReplacesARunningProgram()
{
    // A running program cannot be opened for writing (ETXTBSY), but it can be replaced.
    const TempFolder folder;
    const std::string program = folder.path("sleeper");
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), QString::fromStdString(program)));
    QProcess running;
    // Sixty seconds is far longer than the save takes, so the program is still running when its
    // file is replaced.
    running.start(QString::fromStdString(program), {QStringLiteral("60")});
    QVERIFY(running.waitForStarted());
    // The message is kept and compared only after the program is stopped, so that a failed
    // comparison does not leave it running.
    const QString failure = failureOf([&] { TextFile::Write(program, "#!/bin/sh\n"); });
    running.kill();
    running.waitForFinished();
    QCOMPARE(failure, QString());
    QCOMPARE(bytes(TempFolder::read(program)), QByteArray("#!/bin/sh\n"));
    QCOMPARE(folder.entries(), QStringList{"sleeper"});
}

void tst_TextFile::saveRefusesATargetThatIsNotAFile()
{
    const TempFolder folder;
    const std::string fifo = folder.path("fifo");
    QCOMPARE(::mkfifo(fifo.c_str(), 0644), 0);
    QCOMPARE(failureOf([&] { TextFile::Write(fifo, "x"); }),
             QString::fromStdString("Cannot create file " + fifo));
    // The FIFO must still be one: a save that renamed a new file over the name would have
    // destroyed it.
    QVERIFY(S_ISFIFO(statOf(fifo).st_mode));
    QCOMPARE(folder.entries(), QStringList{"fifo"});
}

void tst_TextFile::saveIntoAMissingFolderCannotCreate()
{
    const TempFolder folder;
    const std::string path = folder.path("gone/file.txt");
    // The save does not make missing folders; it reports the path it was given.
    QCOMPARE(failureOf([&] { TextFile::Write(path, "x"); }),
             QString::fromStdString("Cannot create file " + path));
}

void tst_TextFile::fullDiskLeavesTheOldFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("fits");
    // Room for 16 KiB: every size up to it is written whole, every larger one not at all.
    for (const int size : {0, 1, 4095, 4096, 16383, 16384})
        QTest::addRow("%d bytes", size) << size << true;
    QTest::addRow("16385 bytes") << 16385 << false;
    QTest::addRow("far over") << 300000 << false;
}

void tst_TextFile::fullDiskLeavesTheOldFile()
{
    QFETCH(int, size);
    QFETCH(bool, fits);
    const TempFolder folder;
    // The old text is all 'o' and the new all 'n', so a file cut short or mixed from the two would
    // match neither.
    const std::string old(5000, 'o');
    const std::string path = folder.write("f.txt", old);
    const ino_t inode = statOf(path).st_ino;
    const std::string text(std::size_t(size), 'n');
    QString failure;
    {
        const FileSizeLimit full(16384);
        failure = failureOf([&] { TextFile::Write(path, text); });
    }
    QCOMPARE(failure, fits ? QString() : QStringLiteral("Error writing file"));
    QCOMPARE(bytes(TempFolder::read(path)), bytes(fits ? text : old));
    // Checked only on failure: a save that succeeds may put a new file under the name, but one
    // that fails must leave the very file that was there.
    if (!fits)
        QCOMPARE(statOf(path).st_ino, inode);
    QCOMPARE(folder.entries(), QStringList{"f.txt"});
}

void tst_TextFile::saveWritesThePathAsGiven()
{
    const TempFolder folder;
    // The names differ only in case, and a save to one must not touch the other.
    const std::string lower = folder.write("notes.txt", "lower");
    const std::string mixed = folder.write("Notes.TXT", "mixed");
    TextFile::Write(mixed, "written");
    QCOMPARE(bytes(TempFolder::read(mixed)), QByteArray("written"));
    QCOMPARE(bytes(TempFolder::read(lower)), QByteArray("lower"));
}

// The file a save replaced is closed by a thread of its own, soon after the save returns.
void tst_TextFile::replacedFileIsClosedAfterTheSave()
{
    const TempFolder folder;
    const std::string path = folder.write("replaced.txt", "old");
    TextFile::Closer::wait(); // what earlier cases replaced
    // Compared with a count taken beforehand, not with zero, since the process may hold other
    // deleted files open.
    const int before = openDeletedFiles();
    // Each save replaces the file the one before it wrote, so several files may be waiting to be
    // closed when wait is called.
    for (const char *text : {"one", "two", "three"})
        TextFile::Write(path, std::string_view(text));
    TextFile::Closer::wait();
    QVERIFY(!TextFile::Closer::pending());
    QCOMPARE(openDeletedFiles(), before);
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray("three"));
}

// A child forked after that thread started has no such thread: it must close its own, and
// must not wait for a thread that is not there.
void tst_TextFile::replacedFileIsClosedAtOnceInAForkedChild()
{
    const TempFolder folder;
    const std::string path = folder.write("forked.txt", "old");
    TextFile::Write(path, std::string_view("parent")); // starts the thread
    // Nothing may be left to close at the fork, or the child would start with a file that the
    // parent's thread was about to close.
    TextFile::Closer::wait();
    const pid_t child = ::fork();
    // A fork copies only the calling thread. The alarm ends a child that hangs, and _exit leaves
    // without running the rest of the tests or the exit handlers a second time.
    if (child == 0) {
        ::alarm(10);
        const int before = openDeletedFiles();
        TextFile::Write(path, std::string_view("child"));
        // Taken before the call to wait, so it holds only if Write itself closed the replaced
        // file.
        const bool closed = openDeletedFiles() == before && !TextFile::Closer::pending();
        TextFile::Closer::wait();
        ::_exit(closed ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A child ended by the alarm dies of a signal and so has not exited, which tells a hang from
    // the exit status 1 of a file left open.
    QVERIFY2(WIFEXITED(status), "the child hung or died");
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray("child"));
}

// No case needs a window, so the tests run with a core application and without a display.
QTEST_GUILESS_MAIN(tst_TextFile)
#include "tst_textfile.moc"
