/*
 * Builds seeded test accounts in the service's reply format: a resources body of projects and
 * contexts, one task reply per box, and one task reply per inactive project uuid. record() puts
 * each project and context uuid into a pool that reference() later draws from, so generate()
 * builds every project and context before any task, and empties the pools first. The task counter
 * is left running, so a second account from one generator numbers its tasks on. Every body is kept
 * both as bytes and as the tree parsed back from them, and the inactive uuids come from the
 * reference collector.
 */
#include "accountgenerator.h"

#include "oracle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Oracle {

namespace {

const char *const boxNames[]
    = { "inbox", "today", "next", "tomorrow", "scheduled", "someday", "waiting" };

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// Anything that is not an array is written as an object; every caller here passes an array or an
// object. Compact output puts each body on a single line.
QByteArray bodyOf(const QJsonValue &reply)
{
    const QJsonDocument document
        = reply.isArray() ? QJsonDocument(reply.toArray()) : QJsonDocument(reply.toObject());
    return document.toJson(QJsonDocument::Compact);
}

// Parsed from the bytes, so the trees are exactly what the engine stores.
QVariant parse(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).toVariant();
}

} // namespace

// Adds "resources" to the box bodies and, only when some project was collected, one "inactive
// projects" entry. That entry holds each collected uuid's body followed by a newline, in request
// order, so a uuid collected twice contributes its body twice.
QMap<QString, QByteArray> GeneratedAccount::rawReplies() const
{
    QMap<QString, QByteArray> replies = boxBodies;
    replies.insert(text("resources"), resourcesBody);
    if (!inactiveProjectIds.isEmpty()) {
        QByteArray &projects = replies[text("inactive projects")];
        for (const QString &uuid : inactiveProjectIds)
            projects += projectBodies.value(uuid) + '\n';
    }
    return replies;
}

AccountGenerator::AccountGenerator(quint32 seed, Variety variety)
    : m_random(seed)
    , m_variety(variety)
{
}

// True with the given chance out of 100, and only for Hostile accounts. In Clean ones it draws
// nothing from the generator, so Clean output depends only on the other draws.
bool AccountGenerator::odd(int percent)
{
    return m_variety == Hostile && int(m_random.bounded(100)) < percent;
}

// Draws uniformly from choices, which must not be empty.
template<typename T>
const T &AccountGenerator::pick(const QVector<T> &choices)
{
    return choices.at(int(m_random.bounded(choices.size())));
}

// The uuid and name that projects and contexts share; the uuid, when the
// record has one, joins the pool that tasks refer to.
QJsonObject AccountGenerator::record(QVector<QJsonValue> &uuids, const QString &prefix,
                                     const QString &kind, int index)
{
    QJsonObject record;
    QJsonValue uuid = prefix + QString::number(index);
    // The checks are tried in turn, so each chance applies only to what the earlier ones left.
    // About 6 in 100 reuse a uuid already in the pool, making a duplicate; then some drop the key,
    // some give empty text and some give a number. For prefix "p-" and index 3 the plain result is
    // "p-3" and the numeric one is 1003.
    if (odd(6) && !uuids.isEmpty())
        uuid = pick(uuids);
    else if (odd(4))
        uuid = QJsonValue(QJsonValue::Undefined);
    else if (odd(3))
        uuid = QString();
    else if (odd(4))
        uuid = 1000 + index;
    // An absent uuid stays out of the pool, so no task can refer to it; an empty text or a number
    // does enter it.
    if (!uuid.isUndefined()) {
        uuids.append(uuid);
        record.insert(text("uuid"), uuid);
    }

    static const QVector<QString> flavours = {
        QString(),
        QStringLiteral(" \u00e9t\u00e9"),
        QStringLiteral(" \u65e5\u672c"),
        QStringLiteral(" \u2713"),
        QStringLiteral(" & co"),
    };
    const QString name = kind + QString::number(index);
    // Otherwise the name is the number 17, a one-element array, or the kind and index with a
    // random suffix, e.g. "Project 3 & co".
    if (odd(4))
        return record; // no name at all
    if (odd(3))
        record.insert(text("name"), 17);
    else if (odd(3))
        record.insert(text("name"), QJsonArray { name });
    else
        record.insert(text("name"), name + pick(flavours));
    return record;
}

QJsonValue AccountGenerator::project(int index)
{
    QJsonObject project = record(m_projectUuids, text("p-"), text("Project "), index);
    // Listing "active" twice makes about one clean project in three inactive.
    static const QVector<QJsonValue> cleanStatuses
        = { text("active"), text("active"), text("inactive") };
    static const QVector<QJsonValue> hostileStatuses = {
        text("Inactive"),  text(" inactive"),
        text("inactive "), text("INACTIVE"),
        text(""),          0,
        QJsonValue::Null,  QJsonArray { text("inactive") },
    };
    // About 10 in 100 get a near-miss or wrongly typed status, and a further 5 in 100 of the rest
    // get none.
    if (odd(10))
        project.insert(text("status"), pick(hostileStatuses));
    else if (!odd(5))
        project.insert(text("status"), pick(cleanStatuses));
    project.insert(text("color"), text("#a0c0e0"));

    // A project that is not an object still takes its place in the list.
    if (odd(3))
        return odd(50) ? QJsonValue(QJsonArray { project }) : QJsonValue(text("project"));
    return project;
}

QJsonValue AccountGenerator::context(int index)
{
    const QJsonObject context = record(m_contextUuids, text("c-"), text("Context "), index);
    // A few contexts arrive wrapped in an array, yet their uuid has already been pooled, so tasks
    // can still refer to it.
    if (odd(3))
        return QJsonArray { context };
    return context;
}

QJsonValue AccountGenerator::reference(const QVector<QJsonValue> &uuids, const QString &prefix)
{
    // The roll is drawn for every variety, so even Clean tasks refer to a pooled uuid about 70
    // times in 100 and leave the key out 15 times. The rest name a uuid that is not in the pool,
    // "p-missing-0" to "p-missing-4".
    const int roll = int(m_random.bounded(100));
    if (roll < 70 && !uuids.isEmpty()) {
        const QJsonValue uuid = pick(uuids);
        // The same uuid as a number or as its text reads the same.
        if (uuid.isDouble() && odd(50))
            return QString::number(uuid.toInt());
        return uuid;
    }
    if (roll < 85)
        return QJsonValue(QJsonValue::Undefined);
    static const QVector<QJsonValue> strays = {
        QString(),
        QJsonValue::Null,
        1001,
        QJsonArray { 1 },
        QJsonObject { { text("uuid"), text("x") } },
    };
    // In Hostile accounts most of the remaining rolls give a value of the wrong kind instead.
    if (odd(60))
        return pick(strays);
    return prefix + text("missing-") + QString::number(int(m_random.bounded(5)));
}

// An absent, null or numeric title comes first. Otherwise the text is "Task N", with N the current
// task number, and two times in six it has no suffix.
QJsonValue AccountGenerator::title()
{
    if (odd(4))
        return QJsonValue(QJsonValue::Undefined);
    if (odd(3))
        return QJsonValue::Null;
    if (odd(3))
        return m_taskNumber;
    static const QVector<QString> flavours = {
        QString(),
        QString(),
        QStringLiteral(": caf\u00e9"),
        QStringLiteral(": \u65e5\u672c\u8a9e"),
        QStringLiteral(": \U0001F600"),
        QStringLiteral(": a=b&c"),
    };
    return text("Task ") + QString::number(m_taskNumber) + pick(flavours);
}

QJsonValue AccountGenerator::priority()
{
    // Values outside 0 to 3, text, a fraction, null, a boolean and an array; clean priorities are
    // 0 to 3.
    static const QVector<QJsonValue> oddPriorities = {
        5, 4, -1, text("2"), text("high"), 2.6, QJsonValue::Null, true, QJsonArray { 3 },
    };
    if (odd(12))
        return pick(oddPriorities);
    if (odd(8))
        return QJsonValue(QJsonValue::Undefined);
    return int(m_random.bounded(4));
}

QJsonValue AccountGenerator::task(const QJsonValue &attribute)
{
    // Counted before the non-task case, so task uuids skip the numbers used by non-objects.
    ++m_taskNumber;
    if (odd(3)) {
        static const QVector<QJsonValue> notTasks
            = { 5, text("task"), QJsonArray { text("title") }, QJsonValue::Null };
        return pick(notTasks);
    }
    QJsonObject record;
    record.insert(text("uuid"), text("t-") + QString::number(m_taskNumber));
    // Leaves out any key whose generated value is undefined, which is how absent fields are made.
    const auto insert = [&record](const char *key, const QJsonValue &value) {
        if (!value.isUndefined())
            record.insert(text(key), value);
    };
    insert("title", title());
    insert("attribute", attribute);
    insert("project", reference(m_projectUuids, text("p-")));
    insert("context", reference(m_contextUuids, text("c-")));
    insert("priority", priority());
    // Notes are a nested object with a line break inside.
    if (odd(20))
        record.insert(text("notes"), QJsonObject { { text("text"), text("line one\nline two") } });
    return record;
}

QByteArray AccountGenerator::taskReply(int taskCount, const QVector<QJsonValue> &attributes)
{
    static const QVector<QJsonValue> oddAttributes = {
        text("Next"),
        text(""),
        text("noplan"),
        text("next "),
        4,
        QJsonValue::Null,
        QJsonValue(QJsonValue::Undefined),
    };
    QJsonArray entities;
    for (int i = 0; i < taskCount; ++i)
        entities.append(task(odd(8) ? pick(oddAttributes) : pick(attributes)));

    QJsonObject reply;
    // "total" always gives the requested count, even when the entities are cut to one or left out.
    reply.insert(text("total"), taskCount);
    if (odd(5))
        return bodyOf(QJsonArray { reply }); // a list where the object belongs
    if (odd(5))
        return bodyOf(reply); // no entities at all
    // The object form holds only the first task, under key "0", or null when there are no tasks.
    if (odd(5))
        reply.insert(
            text("entities"),
            QJsonObject { { text("0"), entities.isEmpty() ? QJsonValue() : entities.first() } });
    else
        reply.insert(text("entities"), entities);
    return bodyOf(reply);
}

GeneratedAccount AccountGenerator::generate(const AccountSize &size)
{
    m_projectUuids.clear();
    m_contextUuids.clear();
    GeneratedAccount account;

    QJsonArray projects;
    for (int i = 0; i < size.projects; ++i)
        projects.append(project(i));
    QJsonArray contexts;
    for (int i = 0; i < size.contexts; ++i)
        contexts.append(context(i));
    QJsonObject resources;
    resources.insert(text("projects"), projects);
    resources.insert(text("contexts"), contexts);
    resources.insert(text("user"), text("someone"));
    // Nested as {"resources": {...}} because that is the shape resourceList reads.
    account.resourcesBody = bodyOf(QJsonObject { { text("resources"), resources } });
    account.serviceData.insert(text("resources"), parse(account.resourcesBody));

    for (const char *box : boxNames) {
        // Each box's tasks carry that box's name as their attribute, apart from the odd ones.
        const QByteArray body = taskReply(size.tasksPerBox, { QJsonValue(text(box)) });
        account.boxBodies.insert(text(box), body);
        account.serviceData.insert(text(box), parse(body));
    }

    // Inactive project tasks may carry any box name; the merge decides which box each ends in.
    static const QVector<QJsonValue> projectAttributes = {
        text("next"),  text("waiting"),   text("noplan"), text("someday"),
        text("inbox"), text("scheduled"), text("today"),  text("tomorrow"),
    };
    account.inactiveProjectIds
        = collectInactiveProjects(resourceList(account.serviceData, text("projects")));
    // A uuid collected twice gets one body, generated the first time, but a parse for each
    // occurrence, so projectReplies stays aligned with inactiveProjectIds.
    for (const QString &uuid : qAsConst(account.inactiveProjectIds)) {
        if (!account.projectBodies.contains(uuid))
            account.projectBodies.insert(uuid, taskReply(size.tasksPerProject, projectAttributes));
        account.projectReplies.append(parse(account.projectBodies.value(uuid)));
    }
    return account;
}

} // namespace Oracle
