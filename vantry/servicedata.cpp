/*
 * Turns the service's replies, held in a QVariantMap keyed by step name, into a flat list of
 * heading and task items, and writes such data as text. mergeInactiveProjectTasks() moves the
 * tasks of inactive projects' replies into the box replies; buildDisplayList() then reads each box
 * source in step order, builds one entry map per task, and lays the entries out under headings by
 * box, context, project or priority. orderedListText() writes such a list as text, while
 * rawReplyText(), debugQuoted() and formEncode() work on raw bytes.
 */
#include "servicedata.h"

#include <QHash>
#include <QVector>

namespace ServiceData {

// Indexed by step; each name is both the serviceData key of that step's reply and its heading in
// the box order.
const char *const StepNames[StepCount] = {
    "login",    "resources", "inbox",   "today",   "next",
    "tomorrow", "scheduled", "someday", "waiting", "inactive projects",
};

namespace {

// Expects a step from 0 to StepCount - 1.
QString stepName(int step)
{
    return QString::fromLatin1(StepNames[step]);
}

// A reply that is not a map, or has no "entities" key, gives an empty list.
QVariantList entitiesOf(const QVariant &reply)
{
    return reply.toMap().value(QStringLiteral("entities")).toList();
}

// Built once per display list. The first record of a uuid names it, as in
// lookUpName; later ones with the same uuid are never consulted.
QHash<QString, QString> namesByUuid(const QVariantList &records)
{
    const QString uuidKey = QStringLiteral("uuid");
    const QString nameKey = QStringLiteral("name");
    QHash<QString, QString> names;
    // One name per record is the most this table can hold.
    names.reserve(records.size());
    for (const QVariant &record : records) {
        const QVariantMap map = record.toMap();
        const QString uuid = map.value(uuidKey).toString();
        if (!names.contains(uuid))
            names.insert(uuid, map.value(nameKey).toString());
    }
    return names;
}

// entry is the finished display map; project and context uuids and the priority stay beside it so
// the orderings can group without reading the map again.
struct ListedTask
{
    QVariant entry;
    QString project;
    QString context;
    int priority = 0;
};

// A heading item, told apart from tasks by its itemType.
QVariant header(const QString &name)
{
    QVariantMap item;
    item.insert(QStringLiteral("itemType"), int(ItemTypeHeader));
    item.insert(QStringLiteral("name"), name);
    return item;
}

// Several groups may share a uuid, and each of them lists the same tasks; the
// closing group's uuid is the empty text, so it takes the tasks without one.
void appendGroupedByUuid(QVariantList &dataModel, const QVariantList &groups,
                         const QString &closingName, const QVector<ListedTask> &tasks,
                         QString ListedTask::*uuidOfTask)
{
    // Task indices per uuid in task order, so each group lists its tasks in source order; the
    // member pointer picks the project or the context uuid.
    QHash<QString, QVector<int>> tasksByUuid;
    for (int i = 0; i < tasks.size(); ++i)
        tasksByUuid[tasks.at(i).*uuidOfTask].append(i);

    const QString uuidKey = QStringLiteral("uuid");
    const QString nameKey = QStringLiteral("name");
    // Every group gets its heading even when no task carries its uuid, so an empty group shows as
    // a bare heading.
    auto appendGroup = [&](const QString &name, const QString &uuid) {
        dataModel.append(header(name));
        const auto members = tasksByUuid.constFind(uuid);
        if (members == tasksByUuid.constEnd())
            return;
        for (int index : *members)
            dataModel.append(tasks.at(index).entry);
    };
    for (const QVariant &group : groups) {
        const QVariantMap map = group.toMap();
        appendGroup(map.value(nameKey).toString(), map.value(uuidKey).toString());
    }
    // Groups Home (h) and Work (w) with tasks t1 in w and t2 without a uuid give Home, Work, t1,
    // the closing heading, t2.
    appendGroup(closingName, QString());
}

} // namespace

QVariantList resourceList(const QVariantMap &serviceData, const QString &key)
{
    const QString resourcesKey = QStringLiteral("resources");
    // The resources reply nests its lists one level deeper, under
    // serviceData["resources"]["resources"][key]; a missing level anywhere gives an empty list.
    return serviceData.value(resourcesKey).toMap().value(resourcesKey).toMap().value(key).toList();
}

QStringList collectInactiveProjects(const QVariantList &projects)
{
    const QString statusKey = QStringLiteral("status");
    const QString uuidKey = QStringLiteral("uuid");
    const QString inactive = QStringLiteral("inactive");
    QStringList uuids;
    for (const QVariant &project : projects) {
        const QVariantMap map = project.toMap();
        // The status must equal "inactive" exactly, case included; uuids come back in the
        // projects' order.
        if (map.value(statusKey).toString() == inactive)
            uuids.append(map.value(uuidKey).toString());
    }
    return uuids;
}

// Linear scan returning the first record's name; the empty text when no record has that uuid.
QString lookUpName(const QVariantList &records, const QString &uuid)
{
    const QString uuidKey = QStringLiteral("uuid");
    for (const QVariant &record : records) {
        const QVariantMap map = record.toMap();
        if (map.value(uuidKey).toString() == uuid)
            return map.value(QStringLiteral("name")).toString();
    }
    return QString();
}

void mergeInactiveProjectTasks(QVariantMap &serviceData, const QVariantList &projectReplies)
{
    // These constants index both targets and arriving; TargetCount sizes them.
    enum { Next, Waiting, Someday, Scheduled, TargetCount };
    const QString targets[TargetCount] = {
        QStringLiteral("next"),
        QStringLiteral("waiting"),
        QStringLiteral("someday"),
        QStringLiteral("scheduled"),
    };
    const QString attributeKey = QStringLiteral("attribute");
    const QString noplan = QStringLiteral("noplan");

    // Sorting the tasks by target first keeps their order within each box and
    // lets every box be taken out, extended and put back only once.
    QVariantList arriving[TargetCount];
    for (const QVariant &reply : projectReplies) {
        const QVariantList entities = entitiesOf(reply);
        for (const QVariant &element : entities) {
            QVariantMap task = element.toMap();
            const QString attribute = task.value(attributeKey).toString();
            // "next" and "waiting" keep their box, "noplan" goes to someday, and any other
            // attribute, a missing one included, goes to scheduled. The attribute is then
            // rewritten to the box name, so a "noplan" task lands in "someday" with attribute
            // "someday".
            int target = Scheduled;
            if (attribute == targets[Next])
                target = Next;
            else if (attribute == targets[Waiting])
                target = Waiting;
            else if (attribute == noplan)
                target = Someday;
            task.insert(attributeKey, targets[target]);
            arriving[target].append(task);
        }
    }

    const QString entitiesKey = QStringLiteral("entities");
    for (int target = 0; target < TargetCount; ++target) {
        // A box with nothing arriving is left as it was, even when absent.
        if (arriving[target].isEmpty())
            continue;
        // take() leaves this the only reference, so neither map nor list detaches.
        QVariantMap box = serviceData.take(targets[target]).toMap();
        QVariantList tasks = box.take(entitiesKey).toList();
        tasks.append(arriving[target]);
        box.insert(entitiesKey, tasks);
        serviceData.insert(targets[target], box);
    }
}

QVariantList buildDisplayList(const QVariantMap &serviceData, int order)
{
    const QVariantList projects = resourceList(serviceData, QStringLiteral("projects"));
    const QVariantList contexts = resourceList(serviceData, QStringLiteral("contexts"));
    const QHash<QString, QString> projectNames = namesByUuid(projects);
    const QHash<QString, QString> contextNames = namesByUuid(contexts);

    const QString itemTypeKey = QStringLiteral("itemType");
    const QString nameKey = QStringLiteral("name");
    const QString boxKey = QStringLiteral("box");
    const QString projectKey = QStringLiteral("project");
    const QString contextKey = QStringLiteral("context");
    const QString priorityKey = QStringLiteral("priority");
    const QString titleKey = QStringLiteral("title");
    const QString attributeKey = QStringLiteral("attribute");

    // Every step from FirstBoxStep through InactiveProjectsStep is a task source, read from
    // serviceData under its step name.
    constexpr int sourceCount = InactiveProjectsStep - FirstBoxStep + 1;
    QVariantList sourceTasks[sourceCount];
    int taskCount = 0;
    for (int source = 0; source < sourceCount; ++source) {
        sourceTasks[source] = entitiesOf(serviceData.value(stepName(FirstBoxStep + source)));
        // The total only sizes the task vector.
        taskCount += sourceTasks[source].size();
    }

    // Every entry is a copy of this one with its values filled in by walking
    // the map in key order: copying the nodes costs no key comparisons, which
    // inserting six keys into each of thousands of maps would.
    QVariantMap entryTemplate;
    // QVariantMap keeps its keys sorted, so the template's order is box, context, itemType, name,
    // priority, project whatever the insertion order; the assertion checks it and the writes below
    // rely on it, so adding or renaming a key means changing both.
    entryTemplate.insert(boxKey, QVariant());
    entryTemplate.insert(contextKey, QVariant());
    entryTemplate.insert(itemTypeKey, int(ItemTypeTask));
    entryTemplate.insert(nameKey, QVariant());
    entryTemplate.insert(priorityKey, QVariant());
    entryTemplate.insert(projectKey, QVariant());
    Q_ASSERT(entryTemplate.keys()
             == QStringList({ boxKey, contextKey, itemTypeKey, nameKey, priorityKey, projectKey }));

    QVector<ListedTask> tasks;
    tasks.reserve(taskCount);
    int sourceEnd[sourceCount];
    for (int source = 0; source < sourceCount; ++source) {
        for (const QVariant &element : qAsConst(sourceTasks[source])) {
            const QVariantMap task = element.toMap();
            ListedTask listed;
            // A missing project or context becomes the empty text, which groups the task under the
            // closing "No ..." heading; a missing priority reads as 0.
            listed.project = task.value(projectKey).toString();
            listed.context = task.value(contextKey).toString();
            listed.priority = task.value(priorityKey).toInt();
            QVariantMap entry = entryTemplate;
            // Each post-increment moves to the next key in template order, so the writes must stay
            // in that order.
            auto field = entry.begin();
            (field++).value() = task.value(attributeKey); // box
            (field++).value() = contextNames.value(listed.context);
            ++field; // itemType, as in the template
            (field++).value() = task.value(titleKey); // name
            (field++).value() = listed.priority;
            // Names come from the uuid tables; an unknown uuid shows as empty text.
            field.value() = projectNames.value(listed.project);
            listed.entry = entry;
            tasks.append(listed);
        }
        // Cumulative end of each source in tasks: sources of 2, 0 and 3 tasks give 2, 2 and 5,
        // which the box order uses to place its headings.
        sourceEnd[source] = tasks.size();
    }

    QVariantList dataModel;
    switch (order) {
    case OrderByContext:
        dataModel.reserve(contexts.size() + 1 + tasks.size());
        appendGroupedByUuid(dataModel, contexts, QStringLiteral("No context"), tasks,
                            &ListedTask::context);
        break;
    case OrderByProject:
        dataModel.reserve(projects.size() + 1 + tasks.size());
        appendGroupedByUuid(dataModel, projects, QStringLiteral("No project"), tasks,
                            &ListedTask::project);
        break;
    case OrderByPriority: {
        const QString headings[] = {
            QStringLiteral("Priority: None"),
            QStringLiteral("Priority: Low"),
            QStringLiteral("Priority: Medium"),
            QStringLiteral("Priority: High"),
        };
        QVector<int> byPriority[4];
        for (int i = 0; i < tasks.size(); ++i) {
            const int priority = tasks.at(i).priority;
            // Priorities outside 0 to 3 are left out of this order; a missing one was read as 0
            // and lands under "Priority: None".
            if (priority >= 0 && priority <= 3)
                byPriority[priority].append(i);
        }
        dataModel.reserve(4 + tasks.size());
        // Highest first, from 3 down to 0, and each heading appears even with no tasks.
        for (int priority = 3; priority >= 0; --priority) {
            dataModel.append(header(headings[priority]));
            for (int index : qAsConst(byPriority[priority]))
                dataModel.append(tasks.at(index).entry);
        }
        break;
    }
    default: {
        dataModel.reserve(sourceCount + tasks.size());
        int index = 0;
        // Each source's heading is its step name; index carries on where the previous source
        // ended.
        for (int source = 0; source < sourceCount; ++source) {
            dataModel.append(header(stepName(FirstBoxStep + source)));
            for (; index < sourceEnd[source]; ++index)
                dataModel.append(tasks.at(index).entry);
        }
        break;
    }
    }
    return dataModel;
}

QByteArray orderedListText(const QVariantList &dataModel)
{
    const QString nameKey = QStringLiteral("name");
    QByteArray text;
    for (const QVariant &item : dataModel) {
        const QVariantMap entry = item.toMap();
        // Any item not marked as a task is written as a heading line, "Name:".
        if (entry.value(QStringLiteral("itemType")).toInt() != ItemTypeTask) {
            text += entry.value(nameKey).toString().toUtf8();
            text += ":\n";
            continue;
        }
        // Each task becomes a block of aligned "Label: value" lines and a blank line; the priority
        // prints as an integer.
        text += "Name:     ";
        text += entry.value(nameKey).toString().toUtf8();
        text += "\nBox:      ";
        text += entry.value(QStringLiteral("box")).toString().toUtf8();
        text += "\nProject:  ";
        text += entry.value(QStringLiteral("project")).toString().toUtf8();
        text += "\nContext:  ";
        text += entry.value(QStringLiteral("context")).toString().toUtf8();
        text += "\nPriority: ";
        text += QByteArray::number(entry.value(QStringLiteral("priority")).toInt());
        text += "\n\n";
    }
    return text;
}

QByteArray rawReplyText(const QMap<QString, QByteArray> &rawReplies)
{
    QByteArray text;
    // One section per task source in step order; a step without a raw reply leaves an empty body
    // between its name line and the blank line.
    for (int step = FirstBoxStep; step <= InactiveProjectsStep; ++step) {
        text += StepNames[step];
        text += ":\n";
        text += rawReplies.value(stepName(step));
        text += "\n\n";
    }
    return text;
}

QByteArray debugQuoted(const QByteArray &bytes)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    // Appending a byte at a time to a QByteArray costs more than the escaping
    // itself on a large body, so each piece is written through a pointer into
    // room for its worst case: a \xNN escape and a "" separator per byte.
    constexpr int pieceSize = 64 * 1024;
    QByteArray pieceBuffer(pieceSize * 6, Qt::Uninitialized);
    char *const piece = pieceBuffer.data();
    QByteArray quoted;
    // The reservation assumes mostly printable bytes; the string grows past it when needed.
    quoted.reserve(bytes.size() + bytes.size() / 8 + 2);
    quoted += '"';
    // Kept across pieces, so a hex digit that starts a piece after an escape ending the previous
    // one is still separated.
    bool lastWasHexEscape = false;
    for (int start = 0; start < bytes.size(); start += pieceSize) {
        char *out = piece;
        const char *end = bytes.constData() + qMin(bytes.size(), start + pieceSize);
        for (const char *in = bytes.constData() + start; in != end; ++in) {
            const auto byte = static_cast<unsigned char>(*in);
            // A hex digit right after a \x escape would read as part of it.
            if (lastWasHexEscape
                && ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f')
                    || (byte >= 'A' && byte <= 'F'))) {
                *out++ = '"';
                *out++ = '"';
            }
            lastWasHexEscape = false;
            // Printable ASCII other than backslash and quote is copied; 0x7f, bytes from 0x80 and
            // other control bytes are escaped.
            if (byte >= ' ' && byte < 0x7f && byte != '\\' && byte != '"') {
                *out++ = *in;
                continue;
            }
            *out++ = '\\';
            switch (byte) {
            case '"':
            case '\\':
                *out++ = *in;
                break;
            case '\b':
                *out++ = 'b';
                break;
            case '\f':
                *out++ = 'f';
                break;
            case '\n':
                *out++ = 'n';
                break;
            case '\r':
                *out++ = 'r';
                break;
            case '\t':
                *out++ = 't';
                break;
            // Bytes 0x01 then 'A' come out as \x01""A, because A is a hex digit, while 0x01 then
            // 'g' gives \x01g.
            default:
                *out++ = 'x';
                *out++ = hexDigits[byte >> 4];
                *out++ = hexDigits[byte & 0xF];
                lastWasHexEscape = true;
            }
        }
        // Only the written part of the piece is appended.
        quoted.append(piece, int(out - piece));
    }
    quoted += '"';
    return quoted;
}

// Encodes the UTF-8 bytes: letters, digits, '*', '-', '.' and '_' stay, a space becomes '+', any
// other byte becomes %XX in uppercase hex; "a b/é" gives "a+b%2F%C3%A9".
QByteArray formEncode(const QString &value)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QByteArray encoded;
    // Three output bytes per input byte is the worst case, so the string never grows past this.
    encoded.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
            || (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' || byte == '.'
            || byte == '_') {
            encoded += c;
        } else if (byte == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += hexDigits[byte >> 4];
            encoded += hexDigits[byte & 0xF];
        }
    }
    return encoded;
}

} // namespace ServiceData
