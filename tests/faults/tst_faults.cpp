// SPDX-License-Identifier: MIT
// Every fault that a save or a load can meet on Linux, made for real where the machine can
// make it and through the LD_PRELOAD seam where it cannot. After a failure: the old file's
// bytes and identity are as they were, the page is still modified with its text in memory,
// the user is told, and no temporary file is left.
#include "exceptions.h"
#include "faults.h"
#include "fixtures.h"
#include "mainform.h"
#include "memo.h"
#include "pagetable.h"
#include "seam.h"
#include "tabset.h"
#include "textfile.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// What a save may not change about a file besides its bytes. The defaulted comparison takes all
// four members, so it suits a failed save, where even the inode must stay. Tests of successful
// saves compare single members, because a file replaced by rename gets a new inode.
struct Identity
{
    ino_t inode;
    mode_t mode;
    uid_t owner;
    nlink_t links;
    bool operator==(const Identity &) const = default;
};

// Uses stat, so a symlink gives the identity of the file it leads to. A path that cannot be
// examined gives all zeros, which makes two missing files compare equal.
Identity identityOf(const std::string &path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_ino, st.st_mode, st.st_uid, st.st_nlink};
}

// Every name in the folder of path, hidden ones included: a temporary file would show.
QStringList entriesBeside(const std::string &path)
{
    // The path needs a folder part: "/tmp/x/page.txt" gives "/tmp/x".
    const QString folder = QString::fromStdString(path.substr(0, path.rfind('/')));
    // QDir sorts by name unless told otherwise, so lists taken before and after a save can be
    // compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Extended attributes and ACLs, each of which makes a save write in place.
bool giveUserAttribute(const std::string &path)
{
    // The 8 is the length of "quillora" without its terminating zero, and identitySurvivesSaving
    // expects the same 8 bytes back. False means the file system refused the attribute, and the
    // callers skip.
    return ::setxattr(path.c_str(), "user.origin", "quillora", 8, 0) == 0;
}

// The user is given by number, so no such account has to exist. A missing setfacl program and a
// refused ACL both come back as false.
bool giveAcl(const std::string &path)
{
    return run(QStringLiteral("setfacl"), {"-m", "u:65534:rw", QString::fromStdString(path)});
}

// The folder must exist already, and callers check privateMounts first. Only a mount on the folder
// "mnt" is undone by cleanup, so a test that mounts elsewhere has to unmount for itself.
void mountTmpfs(const std::string &where, const char *options)
{
    QCOMPARE(::mount("tmpfs", where.c_str(), "tmpfs", 0, options), 0);
}

} // namespace

// Qt Test runs init and cleanup around each row of each test, so every row has a new form and
// folder. The usual path is: prepare the file, let openEdited load it, change the page and record
// the state, arm a fault in an inner block, save, then call expectIntact. The block's end disarms
// the fault, so a later save in the same test runs without it.
class tst_Faults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void seamFaultsKeepEverything_data();
    void seamFaultsKeepEverything();
    void inPlaceSaveKeepsIdentity();
    void inPlaceSaveOfAShorterTextTruncates_data();
    void inPlaceSaveOfAShorterTextTruncates();
    void failedTruncateIsReported();
    void fullDiskAtEverySize_data();
    void fullDiskAtEverySize();
    void readOnlyFileSystem();
    void outOfInodes();
    void identitySurvivesSaving_data();
    void identitySurvivesSaving();
    void targetsThatAreNotFiles_data();
    void targetsThatAreNotFiles();
    void readFaultKeepsThePage();
    void fileChangingWhileRead_data();
    void fileChangingWhileRead();
    void closeQueryUnderAFault();
    void killedSaveLeavesOldOrNew();

private:
    // Opens a file of old bytes into page 0 and edits it.
    void openEdited(const std::string &old, const QString &edit = QStringLiteral("edited "));
    // Ctrl+S, answering the message it is expected to show ("" for none).
    // Replaces the page's whole text with size bytes, as a user edit.
    void replaceTextWith(int size);
    void save(const QString &message);
    // The four promises, after a failed save.
    void expectIntact();

    std::unique_ptr<FormFixture> f;
    std::unique_ptr<TempFolder> folder;
    // The file under test. Tests that need a mount or a link point it elsewhere before they call
    // openEdited, which reads it.
    std::string m_path;
    // The bytes expected on disk after a failed save.
    std::string m_old;
    // Recorded by openEdited together with m_entries, after loading and before any save, so both
    // describe the moment just before the fault.
    Identity m_identity{};
    QStringList m_entries;
    // The page's text after its last edit through openEdited or replaceTextWith: what memory must
    // hold after a failure and the disk after a success. An edit made directly in a test does not
    // update it.
    std::string m_edited;
};

void tst_Faults::init()
{
    f = std::make_unique<FormFixture>();
    folder = std::make_unique<TempFolder>();
    m_path = folder->path("page.txt");
}

// The order matters: the dialogs' problems are read while the form fixture exists, the mount goes
// before the folder because a mount point in use cannot be removed, and the check comes last
// because a failing QVERIFY2 returns at once and would skip the tidying.
void tst_Faults::cleanup()
{
    const QString problems = f->dialogs.problems();
    f.reset();
    // The result is ignored, since many tests mount nothing. MNT_DETACH lets go of the mount even
    // if something still has a file open in it.
    if (privateMounts())
        ::umount2(folder->path("mnt").c_str(), MNT_DETACH);
    folder.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// Brings page 0 to the state the other helpers rely on: loaded from m_path, edited, and recorded.
// With "old" and the default edit, the page holds "edited old". An empty edit leaves the text as
// loaded.
void tst_Faults::openEdited(const std::string &old, const QString &edit)
{
    m_old = old;
    // Writes only if the file is missing or differs, so links, modes, attributes and ACLs a test
    // has set up stay untouched. On the read-only mount a write here would fail, which is why that
    // test puts "old" there beforehand.
    if (!TempFolder::exists(m_path) || TempFolder::read(m_path) != old)
        TempFolder::writeAt(m_path, old);
    // The answer has to be queued before the action is triggered, because the dialog asks for it
    // while trigger is still running.
    f->dialogs.expectOpen(m_path);
    f->form->FileOpen->trigger();
    insertText(*f->form->Memo1, edit);
    m_edited = f->memoText();
    m_identity = identityOf(m_path);
    m_entries = entriesBeside(m_path);
}

// Selecting everything first makes the insertion replace the old text instead of adding to it.
// Each 'n' is one byte in the file, so size is also the size of the saved file. Call it after
// openEdited, whose m_edited it overwrites.
void tst_Faults::replaceTextWith(int size)
{
    f->form->Memo1->selectAll();
    insertText(*f->form->Memo1, QString(size, u'n'));
    m_edited = f->memoText();
    Pages[0].Modified = true; // an empty replacement of an empty selection reports nothing
}

// Checks the number of dialogs as well as the text: an unexpected message fails a save that should
// be silent, and a second message fails one that should report once.
void tst_Faults::save(const QString &message)
{
    const std::size_t before = f->dialogs.shown().size();
    if (!message.isEmpty())
        f->dialogs.expectMessage(TModalResult::Ok);
    f->key(Qt::Key_S, Qt::ControlModifier);
    if (message.isEmpty()) {
        QCOMPARE(f->dialogs.shown().size(), before);
    } else {
        // This count also guards the next line: on a mismatch the helper returns before it reads
        // the last dialog.
        QCOMPARE(f->dialogs.shown().size(), before + 1);
        QCOMPARE(f->dialogs.shown().back().message.text, message);
    }
}

// Needs openEdited to have run, since everything is compared with what that recorded. Call it
// before a retry, because a successful save changes the bytes and may change the inode.
void tst_Faults::expectIntact()
{
    QCOMPARE(bytes(TempFolder::read(m_path)), bytes(m_old));
    QVERIFY(identityOf(m_path) == m_identity);
    QVERIFY(f->modified(0));
    QCOMPARE(bytes(f->memoText()), bytes(m_edited));
    QCOMPARE(entriesBeside(m_path), m_entries);
}

// The number after a colon is the byte at which the write fails, so the text must be longer than
// that. The last row inserts 100000 characters before the old bytes, which puts byte 99999 inside
// the text.
void tst_Faults::seamFaultsKeepEverything_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("textSize");
    QTest::newRow("fsync fails") << QByteArray("QUILLORA_FAULT_FSYNC") << QByteArray("EIO") << 100;
    QTest::newRow("rename: EXDEV")
        << QByteArray("QUILLORA_FAULT_RENAME") << QByteArray("EXDEV") << 100;
    QTest::newRow("rename: EIO") << QByteArray("QUILLORA_FAULT_RENAME") << QByteArray("EIO") << 100;
    QTest::newRow("the complete temporary file cannot be named")
        << QByteArray("QUILLORA_FAULT_LINKAT") << QByteArray("ENOSPC") << 100;
    QTest::newRow("write fails at byte 0")
        << QByteArray("QUILLORA_FAULT_PWRITE") << QByteArray("ENOSPC:0") << 100;
    QTest::newRow("write fails at byte 1")
        << QByteArray("QUILLORA_FAULT_PWRITE") << QByteArray("ENOSPC:1") << 100;
    QTest::newRow("write fails at byte 4096")
        << QByteArray("QUILLORA_FAULT_PWRITE") << QByteArray("EIO:4096") << 10000;
    QTest::newRow("write fails near the end")
        << QByteArray("QUILLORA_FAULT_PWRITE") << QByteArray("EDQUOT:99999") << 100000;
}

void tst_Faults::seamFaultsKeepEverything()
{
    if (!seamLoaded())
        QSKIP("the fault seam is not loaded");
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(int, textSize);
    openEdited("old bytes\r\n", QString(textSize, u'n'));
    {
        // Lives only for this block. If it lasted longer, the retry below would meet the same
        // fault.
        const Armed fault(variable.constData(), value);
        save(QStringLiteral("Error writing file"));
    }
    expectIntact();
    save({}); // the fault gone, the same page saves
    QCOMPARE(bytes(TempFolder::read(m_path)), bytes(m_edited));
    QVERIFY(!f->modified(0));
}

// Saves the same page twice with no temporary file possible: first with the space reservation
// failing too, which must leave the old bytes alone, then with room, which must succeed on the
// same inode.
void tst_Faults::inPlaceSaveKeepsIdentity()
{
    if (!seamLoaded())
        QSKIP("the fault seam is not loaded");
    // A folder that takes no temporary file while the file itself is writable.
    openEdited(std::string(3000, 'o'));
    {
        const Armed noTemporary("QUILLORA_FAULT_MKOSTEMP", "EACCES");
        const Armed full("QUILLORA_FAULT_FALLOCATE", "ENOSPC");
        save(QStringLiteral("Error writing file")); // the full disk shows before a byte changes
    }
    expectIntact();
    {
        // Armed again because the end of the block above unset the variable.
        const Armed noTemporary("QUILLORA_FAULT_MKOSTEMP", "EACCES");
        save({});
    }
    QCOMPARE(bytes(TempFolder::read(m_path)), bytes(m_edited));
    QCOMPARE(identityOf(m_path).inode, m_identity.inode);
}

// Each reason for writing in place, with a text shorter than the file: nothing of the old
// tail is left behind.
void tst_Faults::inPlaceSaveOfAShorterTextTruncates_data()
{
    QTest::addColumn<QString>("reason");
    // The row name is also the value the test compares against, so a changed spelling here must be
    // changed in its branches too.
    for (const char *reason : {"two hard links", "extended attribute", "ACL", "no temporary file"})
        QTest::newRow(reason) << QString::fromLatin1(reason);
}

void tst_Faults::inPlaceSaveOfAShorterTextTruncates()
{
    QFETCH(QString, reason);
    // Set up before the page opens it: a link or an attribute added later is another
    // program's change, which the save would ask about.
    TempFolder::writeAt(m_path, std::string(1000, 'o'));
    if (reason == QLatin1String("two hard links")) {
        QCOMPARE(::link(m_path.c_str(), folder->path("second").c_str()), 0);
    } else if (reason == QLatin1String("extended attribute")) {
        if (!giveUserAttribute(m_path))
            QSKIP("this file system takes no user attributes");
    } else if (reason == QLatin1String("ACL")) {
        if (!giveAcl(m_path))
            QSKIP("setfacl is missing or the file system takes no ACL");
    } else if (!seamLoaded()) {
        // Reached by the one remaining reason, "no temporary file", which is the only one that
        // depends on the seam.
        QSKIP("the fault seam is not loaded");
    }
    // The file already holds these bytes, so openEdited does not rewrite it and the link,
    // attribute or ACL made above stays. The page's text is replaced in the next step instead.
    openEdited(std::string(1000, 'o'), {});
    const auto inode = identityOf(m_path).inode;
    replaceTextWith(7);
    {
        // With an empty value Armed sets nothing, so for the other three reasons it is the file's
        // own state that leads to writing in place.
        const Armed noTemporary("QUILLORA_FAULT_MKOSTEMP",
                                reason == QLatin1String("no temporary file") ? "EACCES" : "");
        save({});
    }
    // Without the cut to size, 993 'o's of the old 1000 bytes would follow the seven 'n's.
    QCOMPARE(bytes(TempFolder::read(m_path)), QByteArray("nnnnnnn"));
    // An unchanged inode shows that the file was written in place. A rename would have passed the
    // check of the bytes as well.
    QCOMPARE(identityOf(m_path).inode, inode);
}

// Written in place, a text is only whole once the file is cut to its size: a cut that
// fails is a failed save, reported, and the page stays modified. The file then holds the
// new text followed by the old one's tail, as any in-place write cut short does.
void tst_Faults::failedTruncateIsReported()
{
    if (!seamLoaded())
        QSKIP("the fault seam is not loaded");
    TempFolder::writeAt(m_path, std::string(1000, 'o'));
    // The second name makes the save write in place, the path on which a longer old file has to be
    // cut.
    QCOMPARE(::link(m_path.c_str(), folder->path("second").c_str()), 0);
    openEdited(std::string(1000, 'o'), {});
    replaceTextWith(7);
    {
        const Armed fault("QUILLORA_FAULT_FTRUNCATE", "EIO");
        save(QStringLiteral("Error writing file"));
    }
    QVERIFY(f->modified(0));
    // 7 new bytes and 993 old ones: the file still has its old length of 1000.
    QCOMPARE(bytes(TempFolder::read(m_path)), QByteArray("nnnnnnn") + QByteArray(993, 'o'));
    // The page is still modified, so the same key press tries again, and this time the tail goes.
    save({});
    QCOMPARE(bytes(TempFolder::read(m_path)), QByteArray("nnnnnnn"));
}

void tst_Faults::fullDiskAtEverySize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("fits");
    // 16 KiB are free: the old file and a filler take the rest of 64 KiB.
    for (const int size : {0, 1, 4095, 4096, 16383, 16384})
        QTest::addRow("%d bytes", size) << size << true;
    // tmpfs hands out whole pages. Of 64 KiB the filler takes 44 and the old file one page of 4,
    // leaving 16 KiB or four pages. 16384 bytes fill them exactly, and one byte more needs a
    // fifth.
    QTest::addRow("16385 bytes") << 16385 << false;
    QTest::addRow("the size of the disk less one") << 65535 << false;
}

void tst_Faults::fullDiskAtEverySize()
{
    if (!privateMounts())
        QSKIP("mounting a small file system needs root");
    QFETCH(int, size);
    QFETCH(bool, fits);
    const std::string mnt = folder->path("mnt");
    QCOMPARE(::mkdir(mnt.c_str(), 0755), 0);
    mountTmpfs(mnt, "size=64k");
    // Set after mounting, so that openEdited creates the page's file on the small disk and not in
    // the folder underneath.
    m_path = mnt + "/page.txt";
    folder->write("mnt/filler", std::string(44 * 1024, 'f'));
    openEdited("old", {});
    replaceTextWith(size);
    if (fits) {
        save({});
        QCOMPARE(TempFolder::read(m_path).size(), std::size_t(size));
        QVERIFY(!f->modified(0));
    } else {
        save(QStringLiteral("Error writing file"));
        expectIntact();
    }
}

void tst_Faults::readOnlyFileSystem()
{
    if (!privateMounts())
        QSKIP("a read-only bind mount needs root");
    const std::string mnt = folder->path("mnt");
    QCOMPARE(::mkdir(mnt.c_str(), 0755), 0);
    // Has to be written before the mount turns read-only. openEdited then finds the right bytes
    // and writes nothing.
    folder->write("mnt/page.txt", "old");
    // Binding the folder onto itself makes it a mount of its own without changing any path. The
    // read-only flag needs the second call, because the kernel ignores it while the bind is being
    // made.
    QCOMPARE(::mount(mnt.c_str(), mnt.c_str(), nullptr, MS_BIND, nullptr), 0);
    QCOMPARE(::mount(nullptr, mnt.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
    m_path = mnt + "/page.txt";
    openEdited("old");
    // Nothing can be opened for writing here, so the message is the one for creating a file, not
    // the one for a failed write.
    save(QString::fromStdString("Cannot create file " + m_path + "."));
    expectIntact();
}

void tst_Faults::outOfInodes()
{
    if (!privateMounts())
        QSKIP("mounting a small file system needs root");
    const std::string mnt = folder->path("mnt");
    QCOMPARE(::mkdir(mnt.c_str(), 0755), 0);
    // The root folder and page.txt use two of the four inodes. The loop below takes the rest and
    // stops at the first open that fails; its bound of 8 is only a cap.
    mountTmpfs(mnt, "size=1m,nr_inodes=4");
    m_path = mnt + "/page.txt";
    folder->write("mnt/page.txt", "old");
    for (int i = 0; TempFolder::exists(m_path) && i < 8; ++i) {
        const std::string filler = mnt + "/filler" + std::to_string(i);
        const int fd = ::open(filler.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0)
            break;
        ::close(fd);
    }
    openEdited("old");
    save({}); // no temporary file can be made: written in place
    QCOMPARE(bytes(TempFolder::read(m_path)), bytes(m_edited));
    QCOMPARE(identityOf(m_path).inode, m_identity.inode);

    // The save above cleared the modified mark, so the page is edited again for the check at the
    // end.
    insertText(*f->form->Memo1, QStringLiteral("more "));
    // Save As asks for the path first and shows its failure afterwards, so the answers are queued
    // in that order.
    f->dialogs.expectSave(mnt + "/new.txt");
    f->dialogs.expectMessage(TModalResult::Ok);
    f->form->FileSaveAs->trigger();
    // An existing file can be written in place without a new inode, but a new name cannot, so here
    // the save has to fail.
    QCOMPARE(f->dialogs.shown().back().message.text,
             QString::fromStdString("Cannot create file " + mnt + "/new.txt."));
    QVERIFY(f->modified(0));
}

void tst_Faults::identitySurvivesSaving_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"relative symlink",
                             "symlink chain",
                             "dangling symlink",
                             "symlink onto another file system",
                             "two hard links",
                             "another owner",
                             "setuid",
                             "read-only 0444",
                             "extended attribute",
                             "ACL"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Sets up one kind of target, saves through the name a user would open, and checks the real file
// behind it. The inode is compared only for hard links, since other kinds may be replaced by a new
// file with the same owner and mode.
void tst_Faults::identitySurvivesSaving()
{
    QFETCH(QString, kind);
    const bool root = ::geteuid() == 0;
    std::string target = folder->write("target.txt", "old");
    // Stays empty for the kinds that are opened directly. Otherwise it is the name given to the
    // page, while target remains the file to check.
    std::string link;
    if (kind == QLatin1String("relative symlink")) {
        link = folder->path("link");
        // A relative link is resolved from the link's own folder, not from the working directory
        // of the process.
        QCOMPARE(::symlink("target.txt", link.c_str()), 0);
    } else if (kind == QLatin1String("symlink chain")) {
        QCOMPARE(::symlink("target.txt", folder->path("one").c_str()), 0);
        link = folder->path("two");
        // "two" leads to "one", which leads to target.txt, so following a single step would end at
        // another link.
        QCOMPARE(::symlink("one", link.c_str()), 0);
    } else if (kind == QLatin1String("dangling symlink")) {
        ::unlink(target.c_str());
        link = folder->path("link");
        QCOMPARE(::symlink("target.txt", link.c_str()), 0);
    } else if (kind == QLatin1String("symlink onto another file system")) {
        if (!privateMounts())
            QSKIP("mounting a second file system needs root");
        const std::string mnt = folder->path("mnt");
        QCOMPARE(::mkdir(mnt.c_str(), 0755), 0);
        // A rename cannot cross file systems, so a replacement prepared beside the link could not
        // take the target's place.
        mountTmpfs(mnt, "size=1m");
        target = folder->write("mnt/target.txt", "old");
        link = folder->path("link");
        QCOMPARE(::symlink(target.c_str(), link.c_str()), 0);
    } else if (kind == QLatin1String("two hard links")) {
        QCOMPARE(::link(target.c_str(), folder->path("second").c_str()), 0);
    } else if (kind == QLatin1String("another owner")) {
        if (!root)
            QSKIP("giving a file away needs root");
        QCOMPARE(::chown(target.c_str(), 65534, 65534), 0);
    } else if (kind == QLatin1String("setuid")) {
        // Linux clears the setuid bit when an unprivileged process writes to a file, so keeping
        // this mode takes more than writing the bytes.
        QCOMPARE(::chmod(target.c_str(), 04755), 0);
    } else if (kind == QLatin1String("read-only 0444")) {
        // Root passes over the permission bits, while for a plain user this save would be refused.
        if (!root)
            QSKIP("writing a read-only file needs root");
        QCOMPARE(::chmod(target.c_str(), 0444), 0);
    } else if (kind == QLatin1String("extended attribute")) {
        if (!giveUserAttribute(target))
            QSKIP("this file system takes no user attributes");
    } else if (kind == QLatin1String("ACL")) {
        if (!giveAcl(target))
            QSKIP("setfacl is missing or the file system takes no ACL");
    }
    const std::string opened = link.empty() ? target : link;
    m_path = opened;
    // There is nothing to open behind this link, so it goes through Save As: the file must appear
    // where the link points, and the link itself must remain. No earlier identity exists to
    // compare, hence the early return.
    if (kind == QLatin1String("dangling symlink")) {
        f->dialogs.expectSave(opened);
        insertText(*f->form->Memo1, QStringLiteral("made"));
        f->form->FileSaveAs->trigger();
        QCOMPARE(bytes(TempFolder::read(target)), QByteArray("made"));
        QVERIFY(QFileInfo(QString::fromStdString(link)).isSymLink());
        return;
    }
    const Identity before = identityOf(target);
    // Zeroed and larger than the 8 bytes stored, so the text read into it ends in a zero although
    // the attribute has none.
    char attribute[16] = {};
    openEdited("old");
    save({});
    QCOMPARE(bytes(TempFolder::read(target)), QByteArray("edited old"));
    const Identity after = identityOf(target);
    QCOMPARE(after.mode, before.mode);
    QCOMPARE(after.owner, before.owner);
    QCOMPARE(after.links, before.links);
    if (!link.empty())
        QVERIFY(QFileInfo(QString::fromStdString(link)).isSymLink());
    if (kind == QLatin1String("two hard links")) {
        // Both names share one inode, and only writing in place keeps them together. A rename
        // would leave "second" with the old text.
        QCOMPARE(after.inode, before.inode);
        QCOMPARE(bytes(TempFolder::read(folder->path("second"))), QByteArray("edited old"));
    }
    if (kind == QLatin1String("extended attribute")) {
        QCOMPARE(::getxattr(target.c_str(), "user.origin", attribute, sizeof attribute),
                 ssize_t(8));
        QCOMPARE(QByteArray(attribute), QByteArray("quillora"));
    }
    if (kind == QLatin1String("ACL")) {
        QProcess acl;
        // The options drop the header and print numeric ids, so the entry can be found whether or
        // not the user has an account name.
        acl.start(QStringLiteral("getfacl"), {"-cn", QString::fromStdString(target)});
        QVERIFY(acl.waitForFinished());
        QVERIFY(acl.readAllStandardOutput().contains("user:65534:rw-"));
    }
}

void tst_Faults::targetsThatAreNotFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("device node") << "device";
    QTest::newRow("folder") << "folder";
}

// Save As onto something that is not a regular file must be refused and leave it as it was. For
// the FIFO the refusal must also come without waiting, since nobody reads it and a plain open for
// writing would block.
void tst_Faults::targetsThatAreNotFiles()
{
    QFETCH(QString, kind);
    const std::string path = folder->path("target");
    // In this chain a device node that is made successfully makes its condition false, so control
    // goes on to the folder test, which does not match, and the test continues.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(path.c_str(), 0644), 0);
    else if (kind == QLatin1String("device") &&
             ::mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0)
        QSKIP("making a device node needs root");
    else if (kind == QLatin1String("folder"))
        QCOMPARE(::mkdir(path.c_str(), 0755), 0);
    struct stat before
    {
    };
    // lstat looks at the entry itself. The mode it gives includes the file type, so a FIFO
    // replaced by a regular file would show below.
    QCOMPARE(::lstat(path.c_str(), &before), 0);

    insertText(*f->form->Memo1, QStringLiteral("text"));
    f->dialogs.expectSave(path);
    f->dialogs.expectMessage(TModalResult::Ok);
    f->form->FileSaveAs->trigger();
    QCOMPARE(f->dialogs.shown().back().message.text,
             QString::fromStdString("Cannot create file " + path + "."));
    struct stat after
    {
    };
    QCOMPARE(::lstat(path.c_str(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QVERIFY(f->modified(0));
    QCOMPARE(folder->entries(), QStringList{"target"});
}

// A load that fails half-way must not touch the page: its text and its name are checked after the
// message.
void tst_Faults::readFaultKeepsThePage()
{
    if (!seamLoaded())
        QSKIP("the fault seam is not loaded");
    const std::string path = folder->write("readable", "readable");
    insertText(*f->form->Memo1, QStringLiteral("mine"));
    Pages[0].Modified = false; // no save offered first
    f->dialogs.expectOpen(path);
    f->dialogs.expectMessage(TModalResult::Ok);
    {
        const Armed fault("QUILLORA_FAULT_READ", "EIO");
        f->form->FileOpen->trigger();
    }
    QCOMPARE(f->dialogs.shown().back().message.text, QStringLiteral("Error reading file"));
    QCOMPARE(f->memoText(), std::string("mine"));
    QCOMPARE(Pages[0].FileName, std::string("[untitled]"));
}

void tst_Faults::fileChangingWhileRead_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::newRow("shrinks") << QByteArray("shrink");
    QTest::newRow("grows") << QByteArray("grow");
}

void tst_Faults::fileChangingWhileRead()
{
    if (!seamLoaded())
        QSKIP("the fault seam is not loaded");
    QFETCH(QByteArray, change);
    // Complete lines with CR LF endings, so the check below also covers the line breaks.
    const std::string text = "line one\r\nline two\r\n";
    const std::string path = folder->write("changing.txt", text);
    f->dialogs.expectOpen(path);
    {
        const Armed fault("QUILLORA_FAULT_READ", change);
        f->form->FileOpen->trigger();
    }
    // What was read is shown whole: every byte up to where the file ended while read.
    const std::string shown = f->memoText();
    // A prefix and not equality, because a file that grew while being read may show more than was
    // first written.
    QVERIFY(shown.starts_with(text));
    QVERIFY(!f->modified(0));
    // The tab shows the name without its folder and with its first letter in upper case.
    QCOMPARE(f->form->TabSet1->Caption(0), std::string("Changing.txt"));
}

// Closing an edited page brings two dialogs: Yes agrees to save, and Ok answers the error that
// follows. The failed save must then stop the close, or the text would be lost.
void tst_Faults::closeQueryUnderAFault()
{
    openEdited("old bytes", QString(20000, u'x'));
    f->dialogs.expectMessage(TModalResult::Yes);
    f->dialogs.expectMessage(TModalResult::Ok);
    bool closed = true;
    {
        // The page holds 20000 characters and the 9 old bytes, 20009 in all, well beyond 4096. The
        // limit ends with the block, before the files are examined.
        const FileSizeLimit full(4096);
        closed = f->form->close();
    }
    QVERIFY(!closed);
    QCOMPARE(f->dialogs.shown().back().message.text, QStringLiteral("Error writing file"));
    expectIntact();
    QVERIFY(f->form->isVisible());
}

// Killed at any point of a large save, the file is old or new, never a mix. (What a kill
// leaves beside it is the safe-save suite's: killed at chosen bytes of the write.)
void tst_Faults::killedSaveLeavesOldOrNew()
{
    // The helper program is looked for beside the test's own executable, so both must be built
    // into the same folder.
    const QString saver =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tst_faults_saver");
    // 4 MiB, the size also given to the saver, so the length is the same whichever text was saved
    // last. Later rounds start from the file the previous kill left.
    const std::string path = folder->write("killed.txt", std::string(1 << 22, 'a'));
    // The fixed seed gives the same delays on each run, though the point a save has reached by
    // then still depends on the machine.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> delay(5, 120);
    for (int round = 0; round < 20; ++round) {
        QProcess process;
        process.start(saver, {QString::fromStdString(path), QString::number(1 << 22)});
        // The saver prints a line before its first save, so the delay counts from there and not
        // from the start of the process. Without a number of rounds it saves until it is killed.
        QVERIFY(process.waitForReadyRead(5000));
        QTest::qWait(delay(random));
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(5000));
        const std::string after = TempFolder::read(path);
        // Checked before the first byte is used below. A short or empty file would mean that a
        // partly written text had taken the name.
        QCOMPARE(after.size(), std::size_t(1) << 22);
        // Each text is one letter repeated, so any byte that differs from the first proves a mix.
        QVERIFY2(after.find_first_not_of(after[0]) == std::string::npos,
                 "a mix of old and new bytes");
    }
}

QTEST_MAIN(tst_Faults)
#include "tst_faults.moc"
