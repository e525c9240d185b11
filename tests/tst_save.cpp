// Saving: the file dialog, and a save that either writes the whole file or
// leaves what was there untouched and says so.

#include "vylogic.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// What the engine writes as its ordered list once an ordering is set but nothing has been
// downloaded: eight headings, 78 bytes.
const QByteArray boxHeaders = "inbox:\ntoday:\nnext:\ntomorrow:\nscheduled:\nsomeday:\nwaiting:\n"
                              "inactive projects:\n";
// Longer than boxHeaders, so that a save that does not truncate shows.
const QByteArray longBackup = "the backup of last week, with more tasks in it than the eight box "
                              "headers of an empty list";

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A read failure gives a marker instead of empty data, so it can never match an expected empty
    // file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Lowers the largest file size this process may write, for as long as it lives.
class FileSizeLimit
{
public:
    // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise it
    // back again without privileges.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    // Both limits as they stood before, put back on destruction.
    rlimit m_saved;
};

// A small tmpfs mounted on a folder for as long as it lives, so that the
// folder is unmounted before whatever owns it removes it.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &path)
        : m_path(path)
    {
        // Mounting needs root; the mount's exit status alone decides whether the disk counts as
        // mounted.
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      { QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                        QStringLiteral("-o"), QStringLiteral("size=64k"),
                                        QStringLiteral("tmpfs"), path })
            == 0;
    }
    ~SmallDisk()
    {
        // Unmounts only what this object mounted, so a failed mount never unmounts something else
        // at that path.
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), { m_path });
    }
    bool isMounted() const { return m_mounted; }

private:
    QString m_path;
    bool m_mounted;
};

// "tst_save --save-as-user PATH LIMIT" saves the ordered list to PATH as an
// ordinary user (nobody, when started as root), with files limited to LIMIT
// bytes unless it is 0, and prints "result N", or "skip: WHY".
const char saveAsUserSwitch[] = "--save-as-user";

// Runs in the child process started by saveInFolderClosedToNewFiles. Every skip is printed with
// exit code 0, and the parent turns it into QSKIP.
int saveAsUser(char *argv0, const char *path, const char *limit)
{
    if (getuid() == 0) {
        const passwd *user = getpwnam("nobody");
        // Supplementary groups are cleared and the gid is set while still root; after setuid the
        // process could no longer change either.
        if (!user || setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0
            || setuid(user->pw_uid) != 0) {
            std::printf("skip: cannot run as the user nobody\n");
            return 0;
        }
    }
    const QString folder = QFileInfo(QString::fromLocal8Bit(path)).path();
    // Checked after dropping root, so the check reflects the ordinary user's right to reach the
    // folder.
    if (access(QFile::encodeName(folder).constData(), X_OK) != 0) {
        std::printf("skip: %s is out of an ordinary user's reach\n", qPrintable(folder));
        return 0;
    }

    // Qt would otherwise make /tmp/runtime-nobody for it and leave it there.
    const QTemporaryDir runtimeDir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));

    // A count of 1 hides the switch and its arguments from QApplication; argc must outlive app,
    // which keeps a reference to it.
    int argc = 1;
    QApplication app(argc, &argv0);
    VyLogic engine(QStringLiteral("https://127.0.0.1:1"));
    // With an ordering set and no data loaded, the list written is boxHeaders, as the parent's
    // rows expect.
    engine.SetDataModelOrdering(0);
    // Past the limit, the write should fail and be reported instead of the signal ending the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    std::optional<FileSizeLimit> sizeLimit;
    // A limit of 0, or text that does not parse, means no limit at all; the optional keeps any
    // limit in force through the save.
    if (const rlim_t bytes = std::strtoull(limit, nullptr, 10))
        sizeLimit.emplace(bytes);
    const int result = engine.SaveDataToFile(QString::fromLocal8Bit(path), 0);
    // The parent matches this exact line against "result N"; the exit code stays 0 even when the
    // save fails.
    std::printf("result %d\n", result);
    return 0;
}

} // namespace

class tst_Save : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void openFailure_data();
    void openFailure();
    void saveReplacesWholeFile();
    void writeFailureKeepsOldFile_data();
    void writeFailureKeepsOldFile();
    void saveInFolderClosedToNewFiles_data();
    void saveInFolderClosedToNewFiles();
    void saveFileName_data();
    void saveFileName();

private:
    // Shared by several tests; openFailure checks that a failed save adds nothing to it.
    QTemporaryDir m_dir;
};

void tst_Save::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Past the file size limit, write() should fail rather than the process die.
    std::signal(SIGXFSZ, SIG_IGN);
}

void tst_Save::openFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fileType");

    QTest::newRow("empty name") << QString() << 0;
    QTest::newRow("empty name, raw") << QString() << 1;
    QTest::newRow("a directory") << m_dir.path() << 0;
    QTest::newRow("a missing folder") << m_dir.filePath(QStringLiteral("missing/list.txt")) << 1;
}

void tst_Save::openFailure()
{
    QFETCH(QString, name);
    QFETCH(int, fileType);

    const QStringList before
        = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    VyLogic engine(QStringLiteral("https://127.0.0.1:1"));
    engine.SetDataModelOrdering(0);
    QCOMPARE(engine.SaveDataToFile(name, fileType), int(VyLogic::SaveOpenFailed));
    // A failed open must leave no new or temporary file behind.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // In the "a directory" row, the folder itself must not be removed or replaced.
    QVERIFY(QFileInfo(m_dir.path()).isDir());
}

void tst_Save::saveReplacesWholeFile()
{
    const QString path = m_dir.filePath(QStringLiteral("backup.txt"));
    VyLogic engine(QStringLiteral("https://127.0.0.1:1"));

    // Before any data: an empty list, and eight empty raw sections.
    QCOMPARE(engine.SaveDataToFile(path, 0), int(VyLogic::SaveOk));
    // No ordering has been set yet, so the ordered list is empty and the file holds zero bytes.
    QCOMPARE(readFile(path), QByteArray());
    QCOMPARE(engine.SaveDataToFile(path, 1), int(VyLogic::SaveOk));
    QByteArray emptySections;
    // The split leaves an empty piece after the final line feed, which is skipped.
    for (const QByteArray &header : boxHeaders.split('\n')) {
        if (!header.isEmpty())
            emptySections += header + "\n\n\n";
    }
    QCOMPARE(readFile(path), emptySections);

    // A shorter second save leaves nothing of the first behind.
    engine.SetDataModelOrdering(0);
    // File type 2 writes the ordered list here, now the eight headings, shorter than the raw file
    // written before it.
    QCOMPARE(engine.SaveDataToFile(path, 2), int(VyLogic::SaveOk));
    QCOMPARE(readFile(path), boxHeaders);
    // Only the target is left: any temporary file used for the save has been renamed or removed.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files),
             QStringList { QStringLiteral("backup.txt") });
}

void tst_Save::writeFailureKeepsOldFile_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("file size limit") << false;
    QTest::newRow("full disk") << true;
}

void tst_Save::writeFailureKeepsOldFile()
{
    QFETCH(bool, fullDisk);

    // A folder of its own, so the tmpfs can be mounted over it and the filler fills this disk
    // only.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::optional<SmallDisk> disk;
    // The disk is declared after the folder, so it is unmounted before the folder is removed.
    if (fullDisk && !disk.emplace(dir.path()).isMounted())
        QSKIP("mounting a small tmpfs needs root");

    const QString path = dir.filePath(QStringLiteral("backup.txt"));
    // 23 bytes, far shorter than the 78 bytes of the new list, so the new content cannot fit under
    // the limit below.
    const QByteArray old = "the backup of last week";
    QVERIFY(writeFile(path, old));

    VyLogic engine(QStringLiteral("https://127.0.0.1:1"));
    engine.SetDataModelOrdering(0);
    int result = 0;
    if (fullDisk) {
        QFile filler(dir.filePath(QStringLiteral("filler")));
        // Unbuffered, so each block reaches the disk at once and the first short write marks the
        // disk as full.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) { }
        filler.close();
        result = engine.SaveDataToFile(path, 0);
    } else {
        // The limit lasts only for this save, so reading the file afterwards is not limited.
        FileSizeLimit limit(old.size());
        result = engine.SaveDataToFile(path, 0);
    }

    QCOMPARE(result, int(VyLogic::SaveWriteFailed));
    QCOMPARE(readFile(path), old);
    // No half-written temporary file is left beside it.
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    // The filler was placed there by the test itself; anything else left over would be a leftover
    // temporary file.
    left.removeAll(QStringLiteral("filler"));
    QCOMPARE(left, QStringList { QStringLiteral("backup.txt") });
}

void tst_Save::saveInFolderClosedToNewFiles_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<int>("sizeLimit");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("content");

    // longBackup is longer than the new list, so an overwrite that does not truncate would leave
    // its tail in the file.
    QTest::newRow("writable file, written in place")
        << true << true << 0 << int(VyLogic::SaveOk) << boxHeaders;
    // In place there is no old file to fall back on: what fitted stays.
    QTest::newRow("writable file, write fails")
        << true << true << 10 << int(VyLogic::SaveWriteFailed) << boxHeaders.left(10);
    // The open fails and the old content stays unchanged.
    QTest::newRow("read-only file")
        << true << false << 0 << int(VyLogic::SaveOpenFailed) << longBackup;
    // The folder does not let the user create the file, so the open fails and the folder stays
    // empty.
    QTest::newRow("no file yet") << false << false << 0 << int(VyLogic::SaveOpenFailed)
                                 << QByteArray();
}

void tst_Save::saveInFolderClosedToNewFiles()
{
    QFETCH(bool, fileExists);
    QFETCH(bool, fileWritable);
    QFETCH(int, sizeLimit);
    QFETCH(int, result);
    QFETCH(QByteArray, content);

    // Root ignores permissions, so without the user nobody the closed folder would prove nothing.
    if (getuid() == 0 && !getpwnam("nobody"))
        QSKIP("no ordinary user to save as: root may create files anywhere");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("backup.txt"));
    if (fileExists) {
        QVERIFY(writeFile(path, longBackup));
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const QFile::Permissions writable
            = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        // Permissions are set on the file before the folder is closed, while it is still writable.
        QVERIFY(QFile::setPermissions(path, fileWritable ? readable | writable : readable));
    }
    // Anyone may look into the folder; no one but root may add to it.
    const auto reopen = qScopeGuard([&] {
        // Gives the owner write access back, even when a check returns early, so QTemporaryDir can
        // remove the folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    QVERIFY(QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    // Re-runs this same binary, which main sends into saveAsUser; giving up root cannot be undone,
    // so it happens in a child, not in the test process.
    child.start(QCoreApplication::applicationFilePath(),
                { QLatin1String(saveAsUserSwitch), path, QString::number(sizeLimit) });
    QVERIFY2(child.waitForFinished(30000), qPrintable(child.errorString()));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    const QByteArray errors = child.readAllStandardError();
    if (output.startsWith(QLatin1String("skip: ")))
        QSKIP(qPrintable(output.mid(6)));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             errors.constData());
    QCOMPARE(output, QStringLiteral("result %1").arg(result));

    // Hidden is included so that a hidden temporary file left beside the target would show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             fileExists ? QStringList { QStringLiteral("backup.txt") } : QStringList());
    if (fileExists)
        QCOMPARE(readFile(path), content);
}

void tst_Save::saveFileName_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("selectedFilter");
    QTest::addColumn<bool>("accept");

    const QString list = QStringLiteral("Ordered list (*.txt)");
    const QString raw = QStringLiteral("Raw JSON (*.json)");
    QTest::newRow("ordered list, accepted") << 0 << list << true;
    QTest::newRow("raw, accepted") << 1 << raw << true;
    QTest::newRow("raw, cancelled") << 1 << raw << false;
    // Type 2 and type -1 both open with the ordered-list filter selected, as type 0 does.
    QTest::newRow("other type 2") << 2 << list << false;
    QTest::newRow("other type -1") << -1 << list << true;
}

void tst_Save::saveFileName()
{
    QFETCH(int, fileType);
    QFETCH(QString, selectedFilter);
    QFETCH(bool, accept);

    // Named after the type, so each row expects its own path back.
    const QString chosen = m_dir.filePath(QStringLiteral("chosen-%1").arg(fileType));
    VyLogic engine(QStringLiteral("https://127.0.0.1:1"));

    QStringList filters;
    QString filterShown;
    QString title;
    QFileDialog::Options options;
    QWidget *parentShown = nullptr;
    // The number of timer ticks in a row for which the dialog has kept the chosen name.
    int settledTicks = 0;
    QTimer poll;
    // GetSaveFileName blocks in the modal dialog's own event loop, so the dialog can only be read
    // and answered from this timer.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        filters = dialog->nameFilters();
        filterShown = dialog->selectedNameFilter();
        title = dialog->windowTitle();
        options = dialog->options();
        parentShown = dialog->parentWidget();
        if (!accept) {
            poll.stop();
            dialog->reject();
            return;
        }
        // Typed as a user would: selectFile() leaves a focused name field
        // alone, and the dialog may reset it once it has read its folder, so
        // answer only once the name has held.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        if (dialog->selectedFiles().value(0) != chosen) {
            dialog->setDirectory(m_dir.path());
            edit->setText(QFileInfo(chosen).fileName());
            settledTicks = 0;
        } else if (++settledTicks == 5) {
            poll.stop();
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        }
    });
    poll.start(10);

    // Returns once the timer has accepted or rejected the dialog.
    const QString result = engine.GetSaveFileName(fileType);
    QCOMPARE(filters,
             (QStringList { QStringLiteral("Ordered list (*.txt)"),
                            QStringLiteral("Raw JSON (*.json)") }));
    QCOMPARE(filterShown, selectedFilter);
    QCOMPARE(title, QStringLiteral("Save File"));
    // Qt 5.15's getSaveFileName() sets exactly the options it is given: with
    // none, not even DontConfirmOverwrite, overwriting a file is confirmed.
    QCOMPARE(options, QFileDialog::Options());
    // The engine is the dialog's parent.
    QCOMPARE(parentShown, &engine);
    // A cancelled dialog gives an empty string.
    QCOMPARE(result, accept ? chosen : QString());
}

int main(int argc, char *argv[])
{
    // Checked before any test machinery starts, so the child never builds the test object or reads
    // the switch as test arguments.
    if (argc == 4 && qstrcmp(argv[1], saveAsUserSwitch) == 0)
        return saveAsUser(argv[0], argv[2], argv[3]);
    QTEST_MAIN_IMPL(tst_Save)
}

#include "tst_save.moc"
