/*
 * Builds a synthetic account from a seed as compact JSON reply bodies: one resources body listing
 * projects and contexts, one task list per box, and one per inactive project. It also stores those
 * bodies under a directory as resources.json, inactive.txt, boxes/NAME.json and
 * projects/UUID.json, and loads them back. Every uuid, word, number and date comes from a single
 * Writer, so the order of its draws fixes the output bytes. read() and write() share that layout.
 * The accessors derive request paths, byte totals and parsed forms from the loaded bodies, in the
 * order a run requests them.
 */
#include "largeaccount.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

namespace {

// The order matters. generate() gives the last entry whatever the percentages leave over, and
// paths() and read() walk the boxes in this order. The shares below add up to 100.
const char *const boxNames[]
    = { "inbox", "today", "next", "tomorrow", "scheduled", "someday", "waiting" };
// Percent of the box tasks in each box, in the order above.
const int boxShares[] = { 8, 6, 30, 6, 15, 20, 15 };

// Suits ASCII literals only; the vocabulary builds its non-ASCII words with QStringLiteral
// instead.
QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Deterministic source of every random value in an account. All draws come from one generator
// seeded once, so adding, removing or reordering any call in generate() changes every value drawn
// after it.
class Writer
{
public:
    explicit Writer(quint32 seed)
        : m_random(seed)
    {
    }

    // Uniform integer in [0, bound); bound must be positive.
    int below(int bound) { return int(m_random.bounded(bound)); }

    QString uuid()
    {
        // Two 64-bit draws, each printed in hex and left-padded with zeros to 16 digits, always
        // make 32 hex digits. For example, a draw of 0xabc becomes 0000000000000abc.
        const QString hex
            = QString::number(m_random.generate64(), 16).rightJustified(16, QLatin1Char('0'))
            + QString::number(m_random.generate64(), 16).rightJustified(16, QLatin1Char('0'));
        const QLatin1Char dash('-');
        // Cuts the 32 digits 8-4-4-4-12 into the usual UUID shape; no version or variant bits are
        // set.
        return hex.left(8) + dash + hex.mid(8, 4) + dash + hex.mid(12, 4) + dash + hex.mid(16, 4)
            + dash + hex.mid(20, 12);
    }

    QString date()
    {
        // Month 1 to 12 and day 1 to 28, so every date exists. Hour 0 to 23 and minute 0 to 59,
        // each padded to two digits. For example, month 3, day 5, hour 7 and minute 5 give
        // 2023-03-05T07:05:00Z.
        return QStringLiteral("2023-%1-%2T%3:%4:00Z")
            .arg(1 + below(12), 2, 10, QLatin1Char('0'))
            .arg(1 + below(28), 2, 10, QLatin1Char('0'))
            .arg(below(24), 2, 10, QLatin1Char('0'))
            .arg(below(60), 2, 10, QLatin1Char('0'));
    }

    // Words drawn from a small vocabulary, a few of them outside ASCII.
    QString words(int length)
    {
        // Static and shared by every Writer. Its size and order are part of what a seed produces,
        // so adding a word changes every generated account.
        static const QStringList vocabulary = {
            text("call"),
            text("plan"),
            text("review"),
            text("order"),
            text("send"),
            text("draft"),
            text("budget"),
            text("garden"),
            text("report"),
            text("team"),
            text("car"),
            text("dentist"),
            QStringLiteral("caf\u00e9"),
            QStringLiteral("r\u00e9sum\u00e9"),
            QStringLiteral("M\u00fcller"),
            QStringLiteral("\u65e5\u672c"),
            QStringLiteral("na\u00efve"),
            text("invoice"),
        };
        QString result;
        // Appends whole words until the length is reached. The result is therefore at least length
        // characters and may overshoot by up to one word; a length of 0 gives an empty string.
        while (result.size() < length) {
            if (!result.isEmpty())
                result += QLatin1Char(' ');
            result += vocabulary.at(below(vocabulary.size()));
        }
        return result;
    }

    // One task with the same fixed set of keys every time. When project is given, the task always
    // belongs to it. Otherwise it draws a project with 60 percent odds and gets an empty project
    // string the rest of the time.
    QJsonObject task(int number, const QString &attribute, const QStringList &projects,
                     const QStringList &contexts, const QString &project = QString())
    {
        QJsonObject task;
        task.insert(text("uuid"), uuid());
        task.insert(text("title"), words(40));
        task.insert(text("notes"), words(100));
        task.insert(text("attribute"), attribute);
        // The index into projects is drawn only when the 60 percent draw succeeds, so the number
        // of draws per task varies. This is part of why outputs depend on every earlier call.
        const QString projectUuid = !project.isEmpty()
            ? project
            : (below(100) < 60 ? projects.at(below(projects.size())) : QString());
        task.insert(text("project"), projectUuid);
        // About three tasks in four get a context; the rest get an empty string rather than null.
        task.insert(text("context"),
                    below(100) < 75 ? contexts.at(below(contexts.size())) : QString());
        task.insert(text("priority"), below(4));
        task.insert(text("created"), date());
        task.insert(text("modified"), date());
        // due and start are JSON null unless their draws succeed (30 and 20 percent respectively).
        // completed is always null.
        task.insert(text("due"), below(100) < 30 ? QJsonValue(date()) : QJsonValue());
        task.insert(text("start"), below(100) < 20 ? QJsonValue(date()) : QJsonValue());
        task.insert(text("completed"), QJsonValue());
        // The running number from generate(), so order values are unique across every box and
        // project body.
        task.insert(text("order"), number);
        task.insert(text("energy"), below(3));
        // Multiples of five from 0 to 120.
        task.insert(text("time_estimate"), 5 * below(25));
        return task;
    }

private:
    QRandomGenerator m_random;
};

// Wraps tasks in the reply shape with total equal to the count; three tasks give
// {"entities":[...],"total":3}.
QByteArray taskReply(const QJsonArray &entities)
{
    QJsonObject reply;
    reply.insert(text("entities"), entities);
    reply.insert(text("total"), entities.size());
    return compact(reply);
}

// Only clears *ok on failure and never sets it. Callers start with true and pass one flag to
// several reads to learn whether any of them failed. A failed read returns an empty array.
QByteArray readFile(const QString &path, bool *ok)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *ok = false;
        return QByteArray();
    }
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A short write
    // or other failure therefore leaves any earlier file in place.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

// Counts only the project bodies named in inactiveProjectIds, the same set paths() requests.
qint64 LargeAccount::bodyBytes() const
{
    qint64 bytes = resourcesBody.size();
    for (const QByteArray &body : boxBodies)
        bytes += body.size();
    for (const QString &uuid : inactiveProjectIds)
        bytes += projectBodies.value(uuid).size();
    return bytes;
}

// Resources first, then the boxes in boxNames order, then one path per inactive project in list
// order. The sign-in request is not included, which is why callers add one to the count.
QStringList LargeAccount::paths() const
{
    QStringList paths { text("/api/resources_init") };
    for (const char *box : boxNames)
        paths.append(text("/api/tasks/") + text(box));
    for (const QString &uuid : inactiveProjectIds)
        paths.append(text("/api/tasks/project/") + uuid);
    return paths;
}

QVariantMap LargeAccount::serviceData() const
{
    QVariantMap data;
    // QJsonDocument::fromJson gives a null document for a body that does not parse, so such an
    // entry becomes a null variant rather than an error.
    data.insert(text("resources"), QJsonDocument::fromJson(resourcesBody).toVariant());
    for (auto it = boxBodies.constBegin(); it != boxBodies.constEnd(); ++it)
        data.insert(it.key(), QJsonDocument::fromJson(it.value()).toVariant());
    return data;
}

QVariantList LargeAccount::projectReplies() const
{
    QVariantList replies;
    for (const QString &uuid : inactiveProjectIds)
        replies.append(QJsonDocument::fromJson(projectBodies.value(uuid)).toVariant());
    return replies;
}

bool LargeAccount::write(const QString &directory, QString *errorString) const
{
    const QDir dir(directory);
    // Both subdirectories are made before any write; the error message covers either mkpath
    // failing.
    if (!dir.mkpath(text("boxes")) || !dir.mkpath(text("projects"))) {
        *errorString = text("cannot make the directories in ") + directory;
        return false;
    }
    bool ok = writeFile(dir.filePath(text("resources.json")), resourcesBody)
        && writeFile(dir.filePath(text("inactive.txt")),
                     inactiveProjectIds.join(QLatin1Char('\n')).toUtf8());
    // The loop condition checks ok, so writing stops at the first file that fails.
    for (auto it = boxBodies.constBegin(); ok && it != boxBodies.constEnd(); ++it)
        ok = writeFile(dir.filePath(text("boxes/") + it.key() + text(".json")), it.value());
    for (auto it = projectBodies.constBegin(); ok && it != projectBodies.constEnd(); ++it)
        ok = writeFile(dir.filePath(text("projects/") + it.key() + text(".json")), it.value());
    if (!ok)
        *errorString = text("cannot write the account into ") + directory;
    return ok;
}

// Keeps reading after a failure, so every member is replaced, possibly with empty bodies, and the
// result only tells whether every read succeeded. Boxes are looked up by the fixed names rather
// than by listing the directory.
bool LargeAccount::read(const QString &directory, QString *errorString)
{
    const QDir dir(directory);
    bool ok = true;
    resourcesBody = readFile(dir.filePath(text("resources.json")), &ok);
    const QString ids = QString::fromUtf8(readFile(dir.filePath(text("inactive.txt")), &ok));
    // SkipEmptyParts drops blank lines, so an empty inactive.txt gives no projects rather than one
    // empty uuid.
    inactiveProjectIds = ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    boxBodies.clear();
    for (const char *box : boxNames)
        boxBodies.insert(text(box),
                         readFile(dir.filePath(text("boxes/") + text(box) + text(".json")), &ok));
    projectBodies.clear();
    for (const QString &uuid : qAsConst(inactiveProjectIds))
        projectBodies.insert(uuid,
                             readFile(dir.filePath(text("projects/") + uuid + text(".json")), &ok));
    if (!ok)
        *errorString = text("cannot read the account in ") + directory;
    return ok;
}

// Sizes grow with boxTasks. At 10,000 there are max(10, 1000) = 1000 projects, 200 of them
// inactive, holding 2000 tasks. At 50 there are 10 projects, 2 inactive, holding 10 tasks.
LargeAccount LargeAccount::generate(quint32 seed, int boxTasks)
{
    Writer writer(seed);
    const int projectCount = qMax(10, boxTasks / 10);
    const int inactiveCount = projectCount / 5;
    const int inactiveTasks = boxTasks / 5;
    const int contextCount = 50;

    LargeAccount account;
    QStringList projectUuids;
    QStringList contextUuids;
    QJsonArray projects;
    for (int i = 0; i < projectCount; ++i) {
        const QString uuid = writer.uuid();
        projectUuids.append(uuid);
        // Every fifth project is inactive, spread through the list.
        const bool inactive = i % 5 == 2;
        if (inactive)
            account.inactiveProjectIds.append(uuid);
        QJsonObject project;
        project.insert(text("uuid"), uuid);
        project.insert(text("name"), writer.words(24));
        project.insert(text("status"), inactive ? text("inactive") : text("active"));
        project.insert(text("color"), text("#3f7fbf"));
        project.insert(text("created"), writer.date());
        project.insert(text("order"), i);
        projects.append(project);
    }
    QJsonArray contexts;
    for (int i = 0; i < contextCount; ++i) {
        const QString uuid = writer.uuid();
        contextUuids.append(uuid);
        QJsonObject context;
        context.insert(text("uuid"), uuid);
        context.insert(text("name"), QStringLiteral("@") + writer.words(10));
        context.insert(text("order"), i);
        contexts.append(context);
    }
    QJsonObject resources;
    resources.insert(text("projects"), projects);
    resources.insert(text("contexts"), contexts);
    resources.insert(text("user"), QJsonObject { { text("name"), text("bench") } });
    account.resourcesBody = compact(QJsonObject { { text("resources"), resources } });

    int number = 0;
    int placed = 0;
    for (int box = 0; box < 7; ++box) {
        // Each share is rounded down and the last box takes what remains, so the counts add up to
        // boxTasks exactly. For 1234 tasks: 98, 74, 370, 74, 185 and 246, leaving 187 for waiting.
        const int count = box == 6 ? boxTasks - placed : boxTasks * boxShares[box] / 100;
        placed += count;
        // The service labels the someday box's tasks "noplan".
        const QString attribute = box == 5 ? text("noplan") : text(boxNames[box]);
        QJsonArray entities;
        for (int i = 0; i < count; ++i)
            entities.append(writer.task(++number, attribute, projectUuids, contextUuids));
        account.boxBodies.insert(text(boxNames[box]), taskReply(entities));
    }

    // Half of the inactive projects' tasks in the first one, the rest spread
    // evenly over the others.
    static const QStringList projectAttributes = {
        text("next"),    text("next"),      text("next"),     text("waiting"),
        text("waiting"), text("noplan"),    text("noplan"),   text("inbox"),
        text("today"),   text("scheduled"), text("tomorrow"), text("someday"),
    };
    // The first inactive project gets half, rounded down; the other half is spread over the rest.
    const int bigProject = inactiveTasks / 2;
    int spread = inactiveTasks - bigProject;
    for (int p = 0; p < inactiveCount; ++p) {
        // Dividing what remains by the number of projects left makes counts differ by at most one
        // and gives the remainder to the last ones. The total is always exactly inactiveTasks. For
        // example, the 1000 left over 199 projects give 5 each to the first 194 and 6 to the last
        // five.
        const int count = p == 0 ? bigProject : spread / (inactiveCount - p);
        if (p > 0)
            spread -= count;
        const QString uuid = account.inactiveProjectIds.at(p);
        QJsonArray entities;
        for (int i = 0; i < count; ++i) {
            // Three draws in twelve give next, two waiting, two noplan, and one each to the other
            // five. Each task still carries this project's uuid.
            const QString attribute = projectAttributes.at(writer.below(projectAttributes.size()));
            entities.append(writer.task(++number, attribute, projectUuids, contextUuids, uuid));
        }
        account.projectBodies.insert(uuid, taskReply(entities));
    }
    return account;
}
