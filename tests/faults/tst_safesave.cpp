// SPDX-License-Identifier: MIT
// The safe save against the rules of the file system: other users, shared folders, ACLs,
// mounts, files swapped while they are saved, and saves killed part-way. Runs as root and
// becomes a plain user (who needs no account) in child processes.
#include "exceptions.h"
#include "fixtures.h"
#include "seam.h"
#include "textfile.h"

#include <QProcess>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr uid_t User = 4242;
constexpr uid_t Other = 4343;

struct stat statOf(const std::string &path)
{
    struct stat st
    {
    };
    ::lstat(path.c_str(), &st);
    return st;
}

// The message of what action raises, or "" when it raises nothing.
QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// failureOf(action), run in a child process that is the user uid, with group uid and no
// other groups.
QString failureAs(uid_t uid, const std::function<void()> &action)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string message = "cannot become the user";
        if (::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 &&
            ::setresuid(uid, uid, uid) == 0)
            message = failureOf(action).toStdString();
        [[maybe_unused]] const ssize_t sent = ::write(channel[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno != EINTR)
            break;
        if (got > 0)
            message.append(buffer, std::size_t(got));
    }
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return QStringLiteral("the child process died");
    return QString::fromStdString(message);
}

QString cannotCreate(const std::string &path)
{
    return QString::fromStdString("Cannot create file " + path);
}

// A mount in the suite's private namespace, detached when it goes.
class Mount
{
public:
    Mount(const std::string &source,
          const std::string &where,
          const char *type,
          unsigned long flags)
        : m_where(where)
        , m_mounted(::mount(source.c_str(), where.c_str(), type, flags, nullptr) == 0)
    {
    }
    ~Mount()
    {
        if (m_mounted)
            ::umount2(m_where.c_str(), MNT_DETACH);
    }
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;

    bool mounted() const { return m_mounted; }

private:
    std::string m_where;
    bool m_mounted;
};

// A folder in folder that the plain users can reach, owned by owner.
std::string makeFolder(const TempFolder &folder, const std::string &name, uid_t owner, mode_t mode)
{
    ::chmod(folder.path("").c_str(), 0755);
    const std::string path = folder.path(name);
    if (::mkdir(path.c_str(), 0700) != 0 || ::chown(path.c_str(), owner, owner) != 0 ||
        ::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot make " + path);
    return path;
}

std::string fileIn(const std::string &folder,
                   const std::string &name,
                   const std::string &bytes,
                   uid_t owner,
                   mode_t mode)
{
    const std::string path = TempFolder::writeAt(folder + '/' + name, bytes);
    if (::chown(path.c_str(), owner, owner) != 0 || ::chmod(path.c_str(), mode) != 0)
        throw std::runtime_error("cannot give away " + path);
    return path;
}

} // namespace

class tst_SafeSave : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void inPlaceWithoutSpaceReservation_data();
    void inPlaceWithoutSpaceReservation();
    void writeProtectionHolds_data();
    void writeProtectionHolds();
    void targetThatCannotBeRenamedOverIsWrittenInPlace_data();
    void targetThatCannotBeRenamedOverIsWrittenInPlace();
    void linksInSharedFoldersFollowTheKernelRule_data();
    void linksInSharedFoldersFollowTheKernelRule();
    void targetSwappedAfterItWasExaminedIsRefused_data();
    void targetSwappedAfterItWasExaminedIsRefused();
    void replacementTakesNoAclFromTheFolder();
    void killedSaveLeavesNothingButAPrivateTemporaryFile_data();
    void killedSaveLeavesNothingButAPrivateTemporaryFile();
    void replacedFilesGiveTheirRoomBackBeforeItIsNeeded();
};

void tst_SafeSave::init()
{
    if (::geteuid() != 0)
        QSKIP("needs root, to act as other users");
}

void tst_SafeSave::inPlaceWithoutSpaceReservation_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"two hard links",
                             "extended attribute",
                             "ACL",
                             "no temporary file",
                             "two hard links on ramfs"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Where the file system reserves no space (ramfs, or the seam saying so), the file is
// written all the same.
void tst_SafeSave::inPlaceWithoutSpaceReservation()
{
    QFETCH(QString, kind);
    const bool ramfs = kind.endsWith(QLatin1String("ramfs"));
    if (ramfs ? !privateMounts() : !seamLoaded())
        QSKIP("needs a private mount namespace or the fault seam");
    const TempFolder folder;
    const std::string where = folder.path("mnt");
    QCOMPARE(::mkdir(where.c_str(), 0755), 0);
    std::optional<Mount> ram;
    if (ramfs)
        QVERIFY(ram.emplace("ramfs", where, "ramfs", 0).mounted());
    // Larger than the first block that glibc's emulation probes by reading.
    const std::string path = TempFolder::writeAt(where + "/page.txt", std::string(5000, 'o'));
    if (kind.startsWith(QLatin1String("two hard links")))
        QCOMPARE(::link(path.c_str(), (where + "/second").c_str()), 0);
    if (kind == QLatin1String("extended attribute") &&
        ::setxattr(path.c_str(), "user.origin", "quillora", 8, 0) != 0)
        QSKIP("this file system takes no user attributes");
    if (kind == QLatin1String("ACL") &&
        !run(QStringLiteral("setfacl"), {"-m", "u:4343:rw", QString::fromStdString(path)}))
        QSKIP("setfacl is missing or the file system takes no ACL");
    const QStringList entries = TempFolder::entriesOf(where);
    const ino_t inode = statOf(path).st_ino;
    const std::string text(10000, 'n');
    QString failure;
    {
        const Armed noReservation("QUILLORA_FAULT_FALLOCATE", ramfs ? "" : "EOPNOTSUPP");
        const Armed noTemporary("QUILLORA_FAULT_MKOSTEMP",
                                kind == QLatin1String("no temporary file") ? "EACCES" : "");
        failure = failureOf([&] { TextFile::Write(path, text); });
    }
    QCOMPARE(failure, QString());
    QCOMPARE(bytes(TempFolder::read(path)), bytes(text));
    QCOMPARE(statOf(path).st_ino, inode);
    QCOMPARE(TempFolder::entriesOf(where), entries);
}

void tst_SafeSave::writeProtectionHolds_data()
{
    QTest::addColumn<uid_t>("owner");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("saved");
    QTest::newRow("one's own read-only file") << User << 0444 << false;
    QTest::newRow("another user's file that others may read") << Other << 0644 << false;
    QTest::newRow("another user's file open to all") << Other << 0666 << true;
    QTest::newRow("one's own file") << User << 0644 << true;
}

// The folder is the user's, so a rename could replace any of these files: only those the
// user may write are saved, each keeping its owner and mode.
void tst_SafeSave::writeProtectionHolds()
{
    QFETCH(uid_t, owner);
    QFETCH(int, mode);
    QFETCH(bool, saved);
    const TempFolder folder;
    const std::string home = makeFolder(folder, "home", User, 0755);
    const std::string path = fileIn(home, "page.txt", "old", owner, mode_t(mode));
    const struct stat before = statOf(path);

    QCOMPARE(failureAs(User, [&] { TextFile::Write(path, "new"); }),
             saved ? QString() : cannotCreate(path));
    const struct stat after = statOf(path);
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray(saved ? "new" : "old"));
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    if (!saved)
        QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(TempFolder::entriesOf(home), QStringList{"page.txt"});
}

void tst_SafeSave::targetThatCannotBeRenamedOverIsWrittenInPlace_data()
{
    QTest::addColumn<bool>("bindMount");
    QTest::newRow("rename fails with EBUSY") << false;
    QTest::newRow("a file bind-mounted over it") << true;
}

void tst_SafeSave::targetThatCannotBeRenamedOverIsWrittenInPlace()
{
    QFETCH(bool, bindMount);
    if (bindMount ? !privateMounts() : !seamLoaded())
        QSKIP("needs a private mount namespace or the fault seam");
    const TempFolder folder;
    const std::string path = folder.write("page.txt", "old");
    const std::string source = folder.write("source.txt", "old");
    std::optional<Mount> bound;
    if (bindMount)
        QVERIFY(bound.emplace(source, path, nullptr, MS_BIND).mounted());
    const ino_t inode = statOf(path).st_ino;
    QString failure;
    {
        const Armed busy("QUILLORA_FAULT_RENAME", bindMount ? "" : "EBUSY");
        failure = failureOf([&] { TextFile::Write(path, "new text"); });
    }
    QCOMPARE(failure, QString());
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray("new text"));
    QCOMPARE(statOf(path).st_ino, inode);
    if (bindMount)
        QCOMPARE(bytes(TempFolder::read(source)), QByteArray("new text"));
    QCOMPARE(folder.entries(), (QStringList{"page.txt", "source.txt"}));
}

void tst_SafeSave::linksInSharedFoldersFollowTheKernelRule_data()
{
    QTest::addColumn<uid_t>("linkOwner");
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<bool>("followed");
    QTest::newRow("another user's link in a sticky shared folder") << Other << true << false;
    QTest::newRow("one's own link in a sticky shared folder") << User << true << true;
    QTest::newRow("the folder owner's link in a sticky shared folder") << uid_t(0) << true << true;
    QTest::newRow("another user's link, folder not sticky") << Other << false << true;
}

// Another user swaps the page's file in a folder like /tmp for a link to the user's own
// file; the kernel would not follow that link for the user, so the save does not either.
void tst_SafeSave::linksInSharedFoldersFollowTheKernelRule()
{
    QFETCH(uid_t, linkOwner);
    QFETCH(bool, sticky);
    QFETCH(bool, followed);
    const TempFolder folder;
    const std::string home = makeFolder(folder, "home", User, 0755);
    const std::string keys = fileIn(home, "keys", "the user's keys", User, 0600);
    const std::string shared = makeFolder(folder, "shared", 0, sticky ? 01777 : 0777);
    const std::string link = shared + "/page.txt";
    QCOMPARE(::symlink(keys.c_str(), link.c_str()), 0);
    QCOMPARE(::lchown(link.c_str(), linkOwner, linkOwner), 0);

    QCOMPARE(failureAs(User, [&] { TextFile::Write(link, "another user's text"); }),
             followed ? QString() : cannotCreate(link));
    QCOMPARE(bytes(TempFolder::read(keys)),
             QByteArray(followed ? "another user's text" : "the user's keys"));
    QVERIFY(S_ISLNK(statOf(link).st_mode));
    QCOMPARE(TempFolder::entriesOf(home), QStringList{"keys"});
}

void tst_SafeSave::targetSwappedAfterItWasExaminedIsRefused_data()
{
    QTest::addColumn<QString>("swap");
    QTest::newRow("a link to another file") << "link";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("another file") << "file";
}

// The seam swaps the file for something else after it was examined, just before it is
// opened; a file with two links is written in place, through what was opened.
void tst_SafeSave::targetSwappedAfterItWasExaminedIsRefused()
{
    if (!seamLoaded())
        QSKIP("the fault seam is not loaded");
    QFETCH(QString, swap);
    const TempFolder folder;
    const std::string path = folder.write("page.txt", "old");
    QCOMPARE(::link(path.c_str(), folder.path("second").c_str()), 0);
    const std::string other = folder.write("other.txt", "other");
    const std::string swapped = path + ".swap";
    int reader = -1;
    if (swap == QLatin1String("link")) {
        QCOMPARE(::symlink(other.c_str(), swapped.c_str()), 0);
    } else if (swap == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(swapped.c_str(), 0644), 0);
        reader = ::open(swapped.c_str(), O_RDONLY | O_NONBLOCK); // nothing may block
        QVERIFY(reader >= 0);
    } else {
        QCOMPARE(::link(other.c_str(), swapped.c_str()), 0);
    }
    const struct stat swappedIn = statOf(swapped);
    QString failure;
    {
        const Armed swapping("QUILLORA_FAULT_SWAP", QByteArray::fromStdString(path));
        failure = failureOf([&] { TextFile::Write(path, "new"); });
    }
    if (reader >= 0)
        ::close(reader);
    QCOMPARE(failure, cannotCreate(path));
    QCOMPARE(statOf(path).st_ino, swappedIn.st_ino); // the swap did happen
    QCOMPARE(bytes(TempFolder::read(other)), QByteArray("other"));
    QCOMPARE(bytes(TempFolder::read(folder.path("second"))), QByteArray("old"));
    QCOMPARE(folder.entries(), (QStringList{"other.txt", "page.txt", "second"}));
}

// A 0640 file without an ACL, replaced in a folder whose default ACL lets another user
// read and write: the new file must not let that user in.
void tst_SafeSave::replacementTakesNoAclFromTheFolder()
{
    const TempFolder folder;
    const std::string shared = makeFolder(folder, "shared", 0, 0755);
    const std::string path = fileIn(shared, "page.txt", "old", 0, 0640);
    if (!run(QStringLiteral("setfacl"),
             {"-d", "-m", QStringLiteral("u:%1:rw").arg(Other), QString::fromStdString(shared)}))
        QSKIP("setfacl is missing or the file system takes no ACL");
    QVERIFY(::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) < 0);

    TextFile::Write(path, "secret");
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray("secret"));
    QCOMPARE(statOf(path).st_mode & 07777, mode_t(0640));
    QVERIFY(::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) < 0);
    QCOMPARE(errno, ENODATA);
    QCOMPARE(failureAs(Other,
                       [&] {
                           const int fd = ::open(path.c_str(), O_RDONLY);
                           if (fd >= 0) {
                               ::close(fd);
                               throw std::runtime_error("readable by the other user");
                           }
                       }),
             QString());
}

// Killed anywhere in its write (its first byte, a block's edge, its last byte), a save
// leaves nothing behind where its temporary file has no name yet; where the file system
// has no unnamed files, it leaves its named temporary file, which must not carry the
// target's setuid mode, nor let anyone else read it.
void tst_SafeSave::killedSaveLeavesNothingButAPrivateTemporaryFile_data()
{
    QTest::addColumn<bool>("unnamedFiles");
    QTest::newRow("unnamed temporary file") << true;
    QTest::newRow("file system without unnamed files") << false;
}

void tst_SafeSave::killedSaveLeavesNothingButAPrivateTemporaryFile()
{
    if (!seamLoaded())
        QSKIP("the fault seam is not loaded");
    QFETCH(bool, unnamedFiles);
    constexpr int Size = 1 << 20;
    for (const int killedAt : {0, 1, 4095, 4096, 65537, Size / 2, Size - 1}) {
        const TempFolder folder;
        if (unnamedFiles && !unnamedFilesIn(folder.path("")))
            QSKIP("this file system makes no unnamed files");
        const std::string path = folder.write("killed.txt", "old");
        QCOMPARE(::chmod(path.c_str(), 04755), 0);
        QProcess saver;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUILLORA_FAULT_PWRITE"),
                           QStringLiteral("kill:") + QString::number(killedAt));
        if (!unnamedFiles)
            environment.insert(QStringLiteral("QUILLORA_FAULT_TMPFILE"),
                               QStringLiteral("EOPNOTSUPP"));
        saver.setProcessEnvironment(environment);
        saver.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tst_faults_saver"),
                    {QString::fromStdString(path), QString::number(Size)});
        QVERIFY(saver.waitForFinished(10000));
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

        QCOMPARE(bytes(TempFolder::read(path)), QByteArray("old"));
        QCOMPARE(statOf(path).st_mode & 07777, mode_t(04755));
        const QStringList entries = folder.entries();
        QCOMPARE(entries.size(), unnamedFiles ? 1 : 2);
        for (const QString &entry : entries) {
            if (entry != QLatin1String("killed.txt"))
                QCOMPARE(statOf(folder.path(entry.toStdString())).st_mode & 07777, mode_t(0600));
        }
    }
}

// A replaced file gives its blocks back after its save returns. On a disk with room for
// two copies of the text, the next save must still find that room, however slowly the
// blocks come back.
void tst_SafeSave::replacedFilesGiveTheirRoomBackBeforeItIsNeeded()
{
    if (!seamLoaded() || !privateMounts())
        QSKIP("needs the fault seam, and root for a small file system");
    const TempFolder folder;
    const std::string where = folder.path("small");
    QCOMPARE(::mkdir(where.c_str(), 0755), 0);
    const Mount small("none", where, "tmpfs", 0);
    QVERIFY(small.mounted());
    QCOMPARE(::mount("none", where.c_str(), "tmpfs", MS_REMOUNT, "size=1m"), 0);
    const std::string path = TempFolder::writeAt(where + "/page.txt", "old");
    QProcess saver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLORA_FAULT_SLOWCLOSE"), QStringLiteral("200"));
    saver.setProcessEnvironment(environment);
    saver.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tst_faults_saver"),
                {QString::fromStdString(path), QString::number(400 << 10), QStringLiteral("4")});
    QVERIFY(saver.waitForFinished(20000));
    QCOMPARE(QString::fromUtf8(saver.readAllStandardOutput()), QStringLiteral("saving\n"));
    QCOMPARE(saver.exitCode(), 0);
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray(400 << 10, 'b'));
}

QTEST_GUILESS_MAIN(tst_SafeSave)
#include "tst_safesave.moc"
