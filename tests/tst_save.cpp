// Saving: the file dialog, and a save that either writes the whole file or
// leaves what was there untouched and says so.

#include "vylogic.h"

#include <csignal>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QByteArray boxHeaders = "inbox:\ntoday:\nnext:\ntomorrow:\nscheduled:\nsomeday:\nwaiting:\n"
                              "inactive projects:\n";

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Lowers the largest file size this process may write, for as long as it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved;
};

} // namespace

class tst_Save : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void openFailure_data();
    void openFailure();
    void saveReplacesWholeFile();
    void writeFailureKeepsOldFile_data();
    void writeFailureKeepsOldFile();
    void saveFileName_data();
    void saveFileName();

private:
    bool mountSmallDisk(const QString &path);

    QTemporaryDir m_dir;
    QString m_mountPoint;
};

void tst_Save::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Past the file size limit, write() should fail rather than the process die.
    std::signal(SIGXFSZ, SIG_IGN);
}

void tst_Save::cleanup()
{
    if (!m_mountPoint.isEmpty()) {
        QProcess::execute(QStringLiteral("umount"), { m_mountPoint });
        m_mountPoint.clear();
    }
}

bool tst_Save::mountSmallDisk(const QString &path)
{
    if (QProcess::execute(QStringLiteral("mount"),
                          { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                            QStringLiteral("size=64k"), QStringLiteral("tmpfs"), path })
        != 0)
        return false;
    m_mountPoint = path;
    return true;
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
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(QFileInfo(m_dir.path()).isDir());
}

void tst_Save::saveReplacesWholeFile()
{
    const QString path = m_dir.filePath(QStringLiteral("backup.txt"));
    VyLogic engine(QStringLiteral("https://127.0.0.1:1"));

    // Before any data: an empty list, and eight empty raw sections.
    QCOMPARE(engine.SaveDataToFile(path, 0), int(VyLogic::SaveOk));
    QCOMPARE(readFile(path), QByteArray());
    QCOMPARE(engine.SaveDataToFile(path, 1), int(VyLogic::SaveOk));
    QByteArray emptySections;
    for (const QByteArray &header : boxHeaders.split('\n')) {
        if (!header.isEmpty())
            emptySections += header + "\n\n\n";
    }
    QCOMPARE(readFile(path), emptySections);

    // A shorter second save leaves nothing of the first behind.
    engine.SetDataModelOrdering(0);
    QCOMPARE(engine.SaveDataToFile(path, 2), int(VyLogic::SaveOk));
    QCOMPARE(readFile(path), boxHeaders);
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

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (fullDisk && !mountSmallDisk(dir.path()))
        QSKIP("mounting a small tmpfs needs root");

    const QString path = dir.filePath(QStringLiteral("backup.txt"));
    const QByteArray old = "the backup of last week";
    QVERIFY(writeFile(path, old));

    VyLogic engine(QStringLiteral("https://127.0.0.1:1"));
    engine.SetDataModelOrdering(0);
    int result = 0;
    if (fullDisk) {
        QFile filler(dir.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) { }
        filler.close();
        result = engine.SaveDataToFile(path, 0);
    } else {
        FileSizeLimit limit(old.size());
        result = engine.SaveDataToFile(path, 0);
    }

    QCOMPARE(result, int(VyLogic::SaveWriteFailed));
    QCOMPARE(readFile(path), old);
    // No half-written temporary file is left beside it.
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.removeAll(QStringLiteral("filler"));
    QCOMPARE(left, QStringList { QStringLiteral("backup.txt") });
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
    QTest::newRow("other type 2") << 2 << list << false;
    QTest::newRow("other type -1") << -1 << list << true;
}

void tst_Save::saveFileName()
{
    QFETCH(int, fileType);
    QFETCH(QString, selectedFilter);
    QFETCH(bool, accept);

    const QString chosen = m_dir.filePath(QStringLiteral("chosen-%1").arg(fileType));
    VyLogic engine(QStringLiteral("https://127.0.0.1:1"));

    QStringList filters;
    QString filterShown;
    QWidget *parentShown = nullptr;
    int settledTicks = 0;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        filters = dialog->nameFilters();
        filterShown = dialog->selectedNameFilter();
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

    const QString result = engine.GetSaveFileName(fileType);
    QCOMPARE(filters,
             (QStringList { QStringLiteral("Ordered list (*.txt)"),
                            QStringLiteral("Raw JSON (*.json)") }));
    QCOMPARE(filterShown, selectedFilter);
    QCOMPARE(parentShown, &engine);
    QCOMPARE(result, accept ? chosen : QString());
}

QTEST_MAIN(tst_Save)
#include "tst_save.moc"
