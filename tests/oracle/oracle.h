#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The engine's data work done the slow, obvious way: every look-up walks its
// list, every merged task takes its box out and puts it back, every group
// walks every task. Tests hold the engine to it; benchmarks time against it.
namespace Oracle {

QVariantList resourceList(const QVariantMap &serviceData, const QString &key);
QStringList collectInactiveProjects(const QVariantList &projects);
QString lookUpName(const QVariantList &records, const QString &uuid);
void mergeInactiveProjectTasks(QVariantMap &serviceData, const QVariantList &projectReplies);
QVariantList buildDisplayList(const QVariantMap &serviceData, int order);

} // namespace Oracle
