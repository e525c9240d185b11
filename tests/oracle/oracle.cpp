/*
 * Computes the engine's results the direct way, for comparison. resourceList digs a list out of
 * the stored resources reply, and collectInactiveProjects and lookUpName read such lists.
 * mergeInactiveProjectTasks files each inactive-project task into a box of serviceData.
 * buildDisplayList turns serviceData into heading and task rows in one of four orderings, so it
 * shows merged tasks only when the merge ran first. Values are read through QVariant conversions,
 * so a missing or container value reads as empty text, an empty map or list, or 0, instead of
 * failing.
 */
#include "oracle.h"

namespace Oracle {

namespace {

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// The box order used by every ordering. "inactive projects" comes last and gets a heading even
// when nothing is stored under it.
const char *const boxNames[] = {
    "inbox", "today", "next", "tomorrow", "scheduled", "someday", "waiting", "inactive projects",
};

// Empty when the box is missing, is not an object or has no entities list.
QVariantList tasksOfBox(const QVariantMap &serviceData, const QString &box)
{
    return serviceData.value(box).toMap().value(text("entities")).toList();
}

QVariantMap taskEntry(const QVariantMap &serviceData, const QVariantMap &task)
{
    QVariantMap entry;
    // itemType 0 marks a task row and 1 a heading.
    entry[text("itemType")] = 0;
    entry[text("name")] = task.value(text("title"));
    entry[text("box")] = task.value(text("attribute"));
    entry[text("project")] = lookUpName(resourceList(serviceData, text("projects")),
                                        task.value(text("project")).toString());
    entry[text("context")] = lookUpName(resourceList(serviceData, text("contexts")),
                                        task.value(text("context")).toString());
    // A missing or non-numeric priority reads as 0.
    entry[text("priority")] = task.value(text("priority")).toInt();
    return entry;
}

QVariantMap headerEntry(const QString &name)
{
    QVariantMap entry;
    entry[text("itemType")] = 1;
    entry[text("name")] = name;
    return entry;
}

void appendGroupsByKey(QVariantList &dataModel, const QVariantMap &serviceData,
                       const QString &listKey, const QString &taskKey, const QString &closingName)
{
    // The closing group has no uuid, so it reads as empty text and collects every task whose key
    // is absent or empty, including non-object tasks. Groups that share a uuid each list the same
    // tasks.
    QVariantList groups = resourceList(serviceData, listKey);
    QVariantMap closingGroup;
    closingGroup[text("name")] = closingName;
    groups.append(closingGroup);
    // Groups are outermost, then boxes in boxNames order, then each box's tasks in stored order.
    for (const QVariant &group : groups) {
        dataModel.append(headerEntry(group.toMap().value(text("name")).toString()));
        for (const char *box : boxNames) {
            const QVariantList tasks = tasksOfBox(serviceData, text(box));
            for (const QVariant &task : tasks) {
                if (task.toMap().value(taskKey).toString()
                    == group.toMap().value(text("uuid")).toString())
                    dataModel.append(taskEntry(serviceData, task.toMap()));
            }
        }
    }
}

} // namespace

QVariantList resourceList(const QVariantMap &serviceData, const QString &key)
{
    const QVariantMap reply = serviceData.value(text("resources")).toMap();
    const QVariantMap resources = reply.value(text("resources")).toMap();
    return resources.value(key).toList();
}

QStringList collectInactiveProjects(const QVariantList &projects)
{
    QStringList uuids;
    for (int i = 0; i < projects.size(); ++i) {
        const QVariantMap project = projects.at(i).toMap();
        // Only the exact text "inactive" counts; a project that is not an object reads as an empty
        // map and is skipped.
        if (project.value(text("status")).toString() == text("inactive"))
            uuids.append(project.value(text("uuid")).toString());
    }
    return uuids;
}

QString lookUpName(const QVariantList &records, const QString &uuid)
{
    // Uuids compare as text, so 1003 matches "1003". The first match wins, and an empty uuid
    // matches the first record whose uuid is absent or empty.
    for (int i = 0; i < records.size(); ++i) {
        const QVariantMap record = records.at(i).toMap();
        if (record.value(text("uuid")).toString() == uuid)
            return record.value(text("name")).toString();
    }
    return QString();
}

void mergeInactiveProjectTasks(QVariantMap &serviceData, const QVariantList &projectReplies)
{
    for (const QVariant &reply : projectReplies) {
        const QVariantList entities = reply.toMap().value(text("entities")).toList();
        for (const QVariant &element : entities) {
            QVariantMap task = element.toMap();
            const QString attribute = task.value(text("attribute")).toString();
            QString box;
            // next and waiting keep their box, noplan goes to someday, and every other value goes
            // to scheduled, including an absent or differently cased one. The attribute is then
            // rewritten to that box name.
            if (attribute == text("next"))
                box = text("next");
            else if (attribute == text("waiting"))
                box = text("waiting");
            else if (attribute == text("noplan"))
                box = text("someday");
            else
                box = text("scheduled");
            task[text("attribute")] = box;

            // The box is taken out, extended and stored back for each task. A missing or
            // non-object box becomes an object holding only entities.
            QVariantMap boxReply = serviceData.value(box).toMap();
            QVariantList boxTasks = boxReply.value(text("entities")).toList();
            boxTasks.append(task);
            boxReply[text("entities")] = boxTasks;
            serviceData[box] = boxReply;
        }
    }
}

QVariantList buildDisplayList(const QVariantMap &serviceData, int order)
{
    QVariantList dataModel;
    // Order 1 groups by context, 2 by project and 3 by priority; any other value lists by box.
    if (order == 1) {
        appendGroupsByKey(dataModel, serviceData, text("contexts"), text("context"),
                          text("No context"));
    } else if (order == 2) {
        appendGroupsByKey(dataModel, serviceData, text("projects"), text("project"),
                          text("No project"));
    } else if (order == 3) {
        const int priorities[] = { 3, 2, 1, 0 };
        const char *const headings[] = { "High", "Medium", "Low", "None" };
        // Priorities outside 0 to 3, such as 5 or -1, match no heading and are left out of this
        // ordering.
        for (int i = 0; i < 4; ++i) {
            dataModel.append(headerEntry(text("Priority: ") + text(headings[i])));
            for (const char *box : boxNames) {
                const QVariantList tasks = tasksOfBox(serviceData, text(box));
                for (const QVariant &task : tasks) {
                    if (task.toMap().value(text("priority")).toInt() == priorities[i])
                        dataModel.append(taskEntry(serviceData, task.toMap()));
                }
            }
        }
    } else {
        for (const char *box : boxNames) {
            dataModel.append(headerEntry(text(box)));
            const QVariantList tasks = tasksOfBox(serviceData, text(box));
            for (const QVariant &task : tasks)
                dataModel.append(taskEntry(serviceData, task.toMap()));
        }
    }
    return dataModel;
}

} // namespace Oracle
