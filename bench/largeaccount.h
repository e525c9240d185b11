#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

/// A large, realistic account: tasks carry the keys the service really sends
/// (about fifteen each), a fifth of the projects are inactive, and one of
/// those holds half of all the inactive projects' tasks.
struct LargeAccount
{
    QByteArray resourcesBody;
    QMap<QString, QByteArray> boxBodies; ///< the seven boxes, by name
    QStringList inactiveProjectIds; ///< in request order
    QMap<QString, QByteArray> projectBodies; ///< by uuid

    /// Every reply body a run fetches, sign-in excluded.
    qint64 bodyBytes() const;
    /// The request paths of a run after the sign-in, in order.
    QStringList paths() const;

    /// "resources" and the boxes parsed as the engine stores them.
    QVariantMap serviceData() const;
    /// One parse per inactive project, in request order.
    QVariantList projectReplies() const;

    bool write(const QString &directory, QString *errorString) const;
    bool read(const QString &directory, QString *errorString);

    /// The same seed and task count give the same bytes. boxTasks are spread
    /// over the seven boxes; projects, inactive projects and their tasks
    /// grow with it (1,000, 200 and 2,000 at 10,000 tasks).
    static LargeAccount generate(quint32 seed, int boxTasks);
};
