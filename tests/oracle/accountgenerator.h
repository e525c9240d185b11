#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace Oracle {

/// How large a generated account is.
struct AccountSize
{
    int projects = 10;
    int contexts = 6;
    int tasksPerBox = 20;
    int tasksPerProject = 6; ///< tasks in each inactive project's reply
};

/// One account as the service sends it and as the engine keeps it.
struct GeneratedAccount
{
    QByteArray resourcesBody;
    QMap<QString, QByteArray> boxBodies; ///< the seven boxes, by name
    /// One reply per distinct uuid that the engine requests, by that uuid's text.
    QMap<QString, QByteArray> projectBodies;
    /// The uuids the engine collects and requests, in request order.
    QStringList inactiveProjectIds;

    /// "resources" and the seven boxes, parsed as the engine stores them.
    QVariantMap serviceData;
    /// One parse per entry of inactiveProjectIds, in that order.
    QVariantList projectReplies;

    /// The bodies as the engine keeps them for the raw reply file.
    QMap<QString, QByteArray> rawReplies() const;
};

/// Makes accounts from a seed: the same seed and size give the same bytes.
/// Hostile accounts mix in everything a careless or changed service might
/// send: duplicate and empty uuids, absent keys, values of the wrong kind,
/// near-miss statuses and attributes, priorities outside 0 to 3 or as text.
class AccountGenerator
{
public:
    enum Variety {
        Clean,
        Hostile,
    };

    explicit AccountGenerator(quint32 seed, Variety variety = Hostile);

    GeneratedAccount generate(const AccountSize &size);

private:
    bool odd(int percent);
    template<typename T>
    const T &pick(const QVector<T> &choices);

    QJsonValue project(int index);
    QJsonValue context(int index);
    QJsonValue task(const QJsonValue &attribute);
    QJsonValue reference(const QVector<QJsonValue> &uuids, const QString &prefix);
    QJsonValue title();
    QJsonValue priority();
    QJsonObject record(QVector<QJsonValue> &uuids, const QString &prefix, const QString &kind,
                       int index);
    QByteArray taskReply(int taskCount, const QVector<QJsonValue> &attributes);

    QRandomGenerator m_random;
    Variety m_variety;
    QVector<QJsonValue> m_projectUuids;
    QVector<QJsonValue> m_contextUuids;
    int m_taskNumber = 0;
};

} // namespace Oracle
