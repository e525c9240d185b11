/*
 * Checks the ServiceData text outputs byte for byte against fixtures under DATA_DIR. One set of
 * tests covers the ordered list built from a whole downloaded account under each ordering, and the
 * same again under a Latin-1 locale codec. Others cover single entries formatted from hand-built
 * data models, the raw reply dump, and form encoding. downloadedAccount rebuilds the service data
 * map as the engine would: resources and the seven box replies first, then one project reply for
 * each inactive project named in the resources, merged last. accountReplies keeps the same bodies
 * as raw bytes, keyed by section, for rawReplyText.
 */
#include "servicedata.h"

#include <QFile>
#include <QJsonDocument>
#include <QTextCodec>
#include <QtTest>

using namespace ServiceData;

namespace {

// DATA_DIR comes from the build, and every fixture path below is taken relative to it.
const QString dataDir = QStringLiteral(DATA_DIR);
// The same order as the box headings in the expected files; it names both the per-box fixture
// files and the keys of the raw replies.
const QStringList boxes
    = { "inbox", "today", "next", "tomorrow", "scheduled", "someday", "waiting" };

// Lets rows build maps with any keys, including maps missing keys or holding values of unexpected
// types.
QVariantMap entry(std::initializer_list<std::pair<QString, QVariant>> values)
{
    return QVariantMap(values);
}

// Name and box are QVariant so that rows can pass a null or an integer where text is usual.
QVariantMap taskEntry(const QVariant &name, const QVariant &box, const QString &project,
                      const QString &context, int priority)
{
    return entry({ { "itemType", int(ItemTypeTask) },
                   { "name", name },
                   { "box", box },
                   { "project", project },
                   { "context", context },
                   { "priority", priority } });
}

// A header carries only its type and name, and is written as "name:" on a line of its own.
QVariantMap headerEntry(const QString &name)
{
    return entry({ { "itemType", int(ItemTypeHeader) }, { "name", name } });
}

} // namespace

class tst_FileFormats : public QObject
{
    Q_OBJECT

private:
    QByteArray readData(const QString &name);
    QVariantMap downloadedAccount();
    QMap<QString, QByteArray> accountReplies();

private slots:
    void initTestCase();
    void orderedList_data();
    void orderedList();
    void orderedListUnderLatin1Locale_data();
    void orderedListUnderLatin1Locale();
    void orderedListEntries_data();
    void orderedListEntries();
    void rawFileBeforeAnyData();
    void rawFile();
    void formEncode_data();
    void formEncode();
};

QByteArray tst_FileFormats::readData(const QString &name)
{
    QFile file(dataDir + QLatin1Char('/') + name);
    // A missing fixture stops the whole run here instead of being compared as empty data.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
    return file.readAll();
}

// What the engine holds at the end of a run over the account in data/account.
QVariantMap tst_FileFormats::downloadedAccount()
{
    QVariantMap serviceData;
    serviceData.insert("resources",
                       QJsonDocument::fromJson(readData("account/resources.json")).toVariant());
    for (const QString &box : boxes) {
        const QByteArray body = readData("account/" + box + ".json");
        serviceData.insert(box, QJsonDocument::fromJson(body).toVariant());
    }
    QVariantList projectReplies;
    // The inactive projects come from the resources' project list, so each one found needs a
    // matching project-<uuid>.json fixture, or readData stops the run.
    const QStringList inactive = collectInactiveProjects(resourceList(serviceData, "projects"));
    for (const QString &uuid : inactive) {
        const QByteArray body = readData("account/project-" + uuid + ".json");
        projectReplies.append(QJsonDocument::fromJson(body).toVariant());
    }
    // Merged only after every project reply has been read, as the engine does once all of them
    // have arrived.
    mergeInactiveProjectTasks(serviceData, projectReplies);
    return serviceData;
}

QMap<QString, QByteArray> tst_FileFormats::accountReplies()
{
    QMap<QString, QByteArray> replies;
    replies.insert("resources", readData("account/resources.json"));
    for (const QString &box : boxes)
        replies.insert(box, readData("account/" + box + ".json"));
    // The inactive projects section holds the one project body followed by a line feed, and
    // rawFile compares exactly these bytes.
    replies.insert("inactive projects", readData("account/project-p-move.json") + '\n');
    return replies;
}

void tst_FileFormats::initTestCase()
{
    // Logged so that a failure can be matched to the encoding of the machine that ran it.
    qInfo("locale codec: %s", QTextCodec::codecForLocale()->name().constData());
}

void tst_FileFormats::orderedList_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("expectedFile");

    // Each ordering constant is paired with the golden file its list must equal.
    QTest::newRow("by box") << int(OrderByBox) << "account-by-box.txt";
    QTest::newRow("by context") << int(OrderByContext) << "account-by-context.txt";
    QTest::newRow("by project") << int(OrderByProject) << "account-by-project.txt";
    QTest::newRow("by priority") << int(OrderByPriority) << "account-by-priority.txt";
}

void tst_FileFormats::orderedList()
{
    QFETCH(int, order);
    QFETCH(QString, expectedFile);

    // Runs the whole path: fixtures, then the merge, then buildDisplayList with the ordering, then
    // orderedListText.
    const QByteArray text = orderedListText(buildDisplayList(downloadedAccount(), order));
    QCOMPARE(text, readData(expectedFile));
}

void tst_FileFormats::orderedListUnderLatin1Locale_data()
{
    // The same rows and golden files, so a Latin-1 locale must produce the same UTF-8 bytes.
    orderedList_data();
}

// A locale codec that cannot hold the titles must not reach the file.
void tst_FileFormats::orderedListUnderLatin1Locale()
{
    QTextCodec *const previous = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    // Called directly, so its QFETCH reads the current row of this test.
    orderedList();
    QTextCodec::setCodecForLocale(previous);
}

void tst_FileFormats::orderedListEntries_data()
{
    QTest::addColumn<QVariantList>("dataModel");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty list") << QVariantList() << QByteArray();
    QVariantList headers;
    // One heading for each step from the first box to the inactive projects, eight in all, named
    // as the engine names them.
    for (int step = FirstBoxStep; step <= InactiveProjectsStep; ++step)
        headers << headerEntry(QString::fromLatin1(StepNames[step]));
    QTest::newRow("box headings, nothing downloaded")
        << headers
        << QByteArray("inbox:\ntoday:\nnext:\ntomorrow:\nscheduled:\nsomeday:\nwaiting:\n"
                      "inactive projects:\n");
    // Labels are padded to ten columns ("Name:" plus five spaces, "Priority:" plus one), and a
    // blank line closes each task.
    QTest::newRow("task without project and context")
        << QVariantList { taskEntry("Call", "next", QString(), QString(), 0) }
        << QByteArray("Name:     Call\nBox:      next\nProject:  \nContext:  \nPriority: 0\n\n");
    // The output is UTF-8 whatever the locale: é becomes C3 A9, and the emoji, a surrogate pair in
    // QString, becomes the four bytes F0 9F 98 80.
    QTest::newRow("non-ASCII text")
        << QVariantList { headerEntry("Caf\u00e9"),
                          taskEntry(QStringLiteral("\u65e5\u672c \U0001F600"), "someday",
                                    QStringLiteral("Z\u00fcrich"), QStringLiteral("\u260e"), 3) }
        << QByteArray("Caf\xc3\xa9:\n"
                      "Name:     \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80\n"
                      "Box:      someday\n"
                      "Project:  Z\xc3\xbcrich\n"
                      "Context:  \xe2\x98\x8e\n"
                      "Priority: 3\n\n");
    // With only an itemType of 0, the entry is written as a task, its text fields empty and its
    // priority 0.
    QTest::newRow("missing keys written empty")
        << QVariantList { entry({ { "itemType", 0 } }) }
        << QByteArray("Name:     \nBox:      \nProject:  \nContext:  \nPriority: 0\n\n");
    QTest::newRow("no itemType is a task")
        << QVariantList { entry({ { "name", "N" }, { "priority", 2 } }) }
        << QByteArray("Name:     N\nBox:      \nProject:  \nContext:  \nPriority: 2\n\n");
    // Only the heading line is written; the extra box key is ignored.
    QTest::newRow("any other itemType is a header")
        << QVariantList { entry({ { "itemType", 2 }, { "name", "H" }, { "box", "inbox" } }) }
        << QByteArray("H:\n");
    // A null name gives empty text, the integer box 5 gives "5", the double 12.5 gives "12.5", and
    // the string "7" is read as priority 7.
    QTest::newRow("values converted to text and integer")
        << QVariantList { taskEntry(QVariant(), 5, "P", "C", -1),
                          entry({ { "name", 12.5 }, { "priority", "7" } }) }
        << QByteArray("Name:     \nBox:      5\nProject:  P\nContext:  C\nPriority: -1\n\n"
                      "Name:     12.5\nBox:      \nProject:  \nContext:  \nPriority: 7\n\n");
    // Values are not escaped: the CR LF inside the name is written as it is.
    QTest::newRow("line breaks inside values stay")
        << QVariantList { taskEntry("two\r\nlines", "next", "", "", 1) }
        << QByteArray(
               "Name:     two\r\nlines\nBox:      next\nProject:  \nContext:  \nPriority: 1\n\n");
}

void tst_FileFormats::orderedListEntries()
{
    QFETCH(QVariantList, dataModel);
    QFETCH(QByteArray, expected);

    // Formats the rows' entries directly, without building a list from an account.
    QCOMPARE(orderedListText(dataModel), expected);
}

void tst_FileFormats::rawFileBeforeAnyData()
{
    // With no replies at all, each of the eight sections is its heading and then two more line
    // feeds.
    const QByteArray text = rawReplyText(QMap<QString, QByteArray>());
    QCOMPARE(text,
             QByteArray("inbox:\n\n\ntoday:\n\n\nnext:\n\n\ntomorrow:\n\n\nscheduled:\n\n\n"
                        "someday:\n\n\nwaiting:\n\n\ninactive projects:\n\n\n"));
    const QList<QByteArray> lines = text.split('\n');
    // Each section is three line-fed lines, 24 feeds in all, so the split gives 25 pieces: 8
    // headings, 16 empty lines and the empty tail.
    QCOMPARE(lines.size(), 8 + 16 + 1); // the last line feed leaves an empty tail
    QCOMPARE(lines.count(QByteArray()), 16 + 1);
}

void tst_FileFormats::rawFile()
{
    QMap<QString, QByteArray> replies = accountReplies();
    // Bodies are bytes: what arrived is what the file holds, valid UTF-8 or not.
    replies.insert("today", readData("raw/today-invalid-utf8.json"));
    // "login" is not one of the written sections, so it must not appear; the expected file holds
    // no such text.
    replies.insert("login", "never written");

    const QByteArray text = rawReplyText(replies);
    QCOMPARE(text, readData("raw/account-raw.expected"));
    // The framing uses bare line feeds, so a CR LF can only come from a reply body left as it
    // arrived.
    QVERIFY(text.contains("\r\n"));
    // The resources reply is not a written section, so its body must not appear in the dump.
    QVERIFY(!text.contains(readData("account/resources.json")));
}

void tst_FileFormats::formEncode_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("encoded");

    // Only letters, digits and *-._ stay as they are; a space becomes '+', and every other UTF-8
    // byte becomes %XX in capitals, the tilde included.
    QTest::newRow("empty") << "" << QByteArray("");
    QTest::newRow("letters and digits") << "AZaz09" << QByteArray("AZaz09");
    QTest::newRow("kept marks") << "*-._" << QByteArray("*-._");
    QTest::newRow("tilde") << "~" << QByteArray("%7E");
    QTest::newRow("ampersand") << "a&b" << QByteArray("a%26b");
    QTest::newRow("equals") << "a=b" << QByteArray("a%3Db");
    QTest::newRow("plus") << "a+b" << QByteArray("a%2Bb");
    QTest::newRow("percent") << "100%" << QByteArray("100%25");
    QTest::newRow("space becomes plus") << "a b  c" << QByteArray("a+b++c");
    QTest::newRow("URL marks") << "/:?#@!'()" << QByteArray("%2F%3A%3F%23%40%21%27%28%29");
    QTest::newRow("control characters") << "\n\t" << QByteArray("%0A%09");
    QTest::newRow("two-byte UTF-8") << QStringLiteral("\u00e9") << QByteArray("%C3%A9");
    QTest::newRow("three-byte UTF-8") << QStringLiteral("\u65e5") << QByteArray("%E6%97%A5");
    QTest::newRow("four-byte UTF-8") << QStringLiteral("\U0001F600") << QByteArray("%F0%9F%98%80");
}

void tst_FileFormats::formEncode()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, encoded);

    // Qualified, because inside this slot the unqualified name would find the slot itself.
    QCOMPARE(ServiceData::formEncode(value), encoded);
}

// Runs under a QCoreApplication; none of these tests needs widgets.
QTEST_GUILESS_MAIN(tst_FileFormats)
#include "tst_fileformats.moc"
