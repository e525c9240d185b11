#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// The service's replies as parsed variant trees, and everything the engine
// derives from them without a network: the inactive projects, the merge, the
// display list in its four orderings and the two file formats.
namespace ServiceData {

enum Ordering {
    OrderByBox = 0,
    OrderByContext = 1,
    OrderByProject = 2,
    OrderByPriority = 3,
};

enum ItemType {
    ItemTypeTask = 0,
    ItemTypeHeader = 1,
};

enum FileType {
    FileTypeOrderedList = 0,
    FileTypeRawJson = 1,
};

/// The request chain's steps; entries 2 to 9 are the boxes, in display order.
constexpr int StepCount = 10;
extern const char *const StepNames[StepCount];
constexpr int FirstBoxStep = 2;
constexpr int InactiveProjectsStep = 9;

/// The "projects" or "contexts" list of the stored resources reply.
QVariantList resourceList(const QVariantMap &serviceData, const QString &key);

/// The uuid of every project whose status is exactly "inactive", in list order.
QStringList collectInactiveProjects(const QVariantList &projects);

/// The name of the first record whose uuid reads as the same text as uuid.
QString lookUpName(const QVariantList &records, const QString &uuid);

/// Adds the inactive projects' tasks to the boxes next, waiting, someday and
/// scheduled, after each box's own tasks.
void mergeInactiveProjectTasks(QVariantMap &serviceData, const QVariantList &projectReplies);

/// The display list of headers and task entries in the given ordering.
QVariantList buildDisplayList(const QVariantMap &serviceData, int order);

/// The ordered text list, UTF-8.
QByteArray orderedListText(const QVariantList &dataModel);

/// The raw reply file: each box's label line, then its body exactly as received.
QByteArray rawReplyText(const QMap<QString, QByteArray> &rawReplies);

/// bytes as a quoted debug stream item shows them, escapes and all, built in
/// one pass: the stream's own quoting writes a character at a time.
QByteArray debugQuoted(const QByteArray &bytes);

/// One value of an application/x-www-form-urlencoded form.
QByteArray formEncode(const QString &value);

} // namespace ServiceData
