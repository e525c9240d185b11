/*
 * Checks the engine's ServiceData functions against the Oracle versions on generated accounts. The
 * compared results are resource lists, inactive-project collection, name lookup, the display list
 * in each order before and after the merge of inactive-project tasks, and the merged data itself.
 * AccountGenerator builds each account from a seed, so every row repeats exactly, and a data table
 * crosses six account sizes with hostile and clean generation. The firstDifference helpers turn a
 * mismatch into the first differing entry or key. Two further tests check that the generator's
 * output depends only on its seed, and that its hostile output really holds the malformed shapes
 * the comparison relies on.
 */
#include "accountgenerator.h"
#include "oracle.h"
#include "servicedata.h"

#include <QDebug>
#include <QJsonDocument>
#include <QtTest>

using Oracle::AccountGenerator;
using Oracle::AccountSize;
using Oracle::GeneratedAccount;

// QTest::addColumn and QFETCH carry each row's values in a QVariant, which needs these types
// registered as metatypes.
Q_DECLARE_METATYPE(AccountSize)
Q_DECLARE_METATYPE(AccountGenerator::Variety)

namespace {

// Renders any QVariant through QDebug, so that the type and the nested content of a mismatching
// value both show in the failure message.
QString describe(const QVariant &value)
{
    QString text;
    // QDebug built on a QString pointer writes into that string, and the text is complete once the
    // temporary QDebug is destroyed at the end of the statement.
    QDebug(&text) << value;
    return text;
}

// QCOMPARE on two long lists says only that they differ; this says where.
QString firstDifference(const QVariantList &engine, const QVariantList &oracle)
{
    // Walks only the common prefix, and a differing entry there is reported before any size
    // difference: for [a,b] against [a,c,d] the message names entry 1, not the lengths.
    for (int i = 0; i < qMin(engine.size(), oracle.size()); ++i) {
        if (engine.at(i) != oracle.at(i)) {
            return QStringLiteral("entry %1: engine %2, oracle %3")
                .arg(i)
                .arg(describe(engine.at(i)), describe(oracle.at(i)));
        }
    }
    // Reached with unequal sizes only when one list is a prefix of the other.
    if (engine.size() != oracle.size())
        return QStringLiteral("engine has %1 entries, oracle %2")
            .arg(engine.size())
            .arg(oracle.size());
    // An empty string means the lists match, which the callers test with isEmpty.
    return QString();
}

QString firstDifference(const QVariantMap &engine, const QVariantMap &oracle)
{
    // QVariantMap returns its keys sorted, so comparing the key lists first catches a box that
    // only one side added or dropped.
    if (engine.keys() != oracle.keys()) {
        return QStringLiteral("keys: engine %1, oracle %2")
            .arg(engine.keys().join(QLatin1Char(',')), oracle.keys().join(QLatin1Char(',')));
    }
    // The key sets are equal here, so oracle.value always finds the entry being compared.
    for (auto it = engine.cbegin(); it != engine.cend(); ++it) {
        if (it.value() != oracle.value(it.key()))
            return it.key() + QStringLiteral(": ") + describe(it.value()) + QStringLiteral(" vs ")
                + describe(oracle.value(it.key()));
    }
    return QString();
}

} // namespace

class tst_Differential : public QObject
{
    Q_OBJECT

private slots:
    void matchesOracle_data();
    void matchesOracle();
    void generatorIsDeterministic();
    void generatorIsHostile();
};

void tst_Differential::matchesOracle_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<AccountGenerator::Variety>("variety");
    QTest::addColumn<AccountSize>("size");
    QTest::addColumn<bool>("tasksUnderInactiveProjects");

    // Each size is paired with the name that appears in its row titles.
    const struct
    {
        const char *name;
        AccountSize size;
    } sizes[] = {
        { "empty", { 0, 0, 0, 0 } },         { "tiny", { 2, 2, 2, 2 } },
        { "small", { 8, 5, 12, 4 } },        { "many groups", { 60, 40, 6, 3 } },
        { "many tasks", { 6, 4, 120, 30 } }, { "no resources", { 0, 0, 25, 5 } },
    };
    // Every size gets six hostile rows with seeds 1 to 6 and one clean row with seed 99; the extra
    // row with tasks under inactive projects is added only when boxes hold tasks at all, since it
    // would otherwise copy nothing.
    for (const auto &size : sizes) {
        for (quint32 seed = 1; seed <= 6; ++seed) {
            QTest::addRow("%s, hostile, seed %u", size.name, seed)
                << seed << AccountGenerator::Hostile << size.size << false;
        }
        QTest::addRow("%s, clean", size.name)
            << quint32(99) << AccountGenerator::Clean << size.size << false;
        if (size.size.tasksPerBox > 0) {
            QTest::addRow("%s, hostile, tasks under inactive projects", size.name)
                << quint32(3) << AccountGenerator::Hostile << size.size << true;
        }
    }
}

void tst_Differential::matchesOracle()
{
    QFETCH(quint32, seed);
    QFETCH(AccountGenerator::Variety, variety);
    QFETCH(AccountSize, size);
    QFETCH(bool, tasksUnderInactiveProjects);

    GeneratedAccount account = AccountGenerator(seed, variety).generate(size);
    // The chain never stores tasks there; the list would read them all the same.
    if (tasksUnderInactiveProjects) {
        // Gathers every task from the project replies and from the inbox into a box named
        // "inactive projects", so that both implementations meet that box already present before
        // the merge adds to it.
        const QString entities = QStringLiteral("entities");
        QVariantList tasks;
        for (const QVariant &reply : qAsConst(account.projectReplies))
            tasks += reply.toMap().value(entities).toList();
        tasks
            += account.serviceData.value(QStringLiteral("inbox")).toMap().value(entities).toList();
        account.serviceData.insert(QStringLiteral("inactive projects"),
                                   QVariantMap { { entities, tasks } });
    }

    const QString projectsKey = QStringLiteral("projects");
    const QString contextsKey = QStringLiteral("contexts");
    // The engine's lists also serve as the input to the later engine and oracle calls, so those
    // calls are compared on identical input once these two lists are shown to match.
    const QVariantList projects = ServiceData::resourceList(account.serviceData, projectsKey);
    const QVariantList contexts = ServiceData::resourceList(account.serviceData, contextsKey);
    QCOMPARE(projects, Oracle::resourceList(account.serviceData, projectsKey));
    QCOMPARE(contexts, Oracle::resourceList(account.serviceData, contextsKey));
    QCOMPARE(ServiceData::collectInactiveProjects(projects),
             Oracle::collectInactiveProjects(projects));

    // Every uuid the account mentions, the strays included.
    QStringList uuids = { QString(), QStringLiteral("nowhere") };
    // Walks every value in serviceData, resources included; a value without an "entities" list
    // converts to an empty list and adds nothing.
    for (const QVariant &box : account.serviceData) {
        const QVariantList tasks = box.toMap().value(QStringLiteral("entities")).toList();
        for (const QVariant &task : tasks) {
            uuids << task.toMap().value(QStringLiteral("project")).toString()
                  << task.toMap().value(QStringLiteral("context")).toString();
        }
    }
    // Each uuid is then compared once, however many tasks name it.
    uuids.removeDuplicates();
    for (const QString &uuid : qAsConst(uuids)) {
        QCOMPARE(ServiceData::lookUpName(projects, uuid), Oracle::lookUpName(projects, uuid));
        QCOMPARE(ServiceData::lookUpName(contexts, uuid), Oracle::lookUpName(contexts, uuid));
    }

    // Besides the four named orders, the plain numbers 4 and -1 are compared too, so both sides
    // must agree on them as well.
    const int orders[] = { ServiceData::OrderByBox,
                           ServiceData::OrderByContext,
                           ServiceData::OrderByProject,
                           ServiceData::OrderByPriority,
                           4,
                           -1 };
    // Before the merge too: a failed run leaves the boxes unmerged.
    for (int order : orders) {
        const QString difference
            = firstDifference(ServiceData::buildDisplayList(account.serviceData, order),
                              Oracle::buildDisplayList(account.serviceData, order));
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QStringLiteral("order %1, unmerged: %2").arg(order).arg(difference)));
    }

    // Each implementation merges into its own copy, so neither side's changes can reach the
    // other's input.
    QVariantMap engineData = account.serviceData;
    QVariantMap oracleData = account.serviceData;
    ServiceData::mergeInactiveProjectTasks(engineData, account.projectReplies);
    Oracle::mergeInactiveProjectTasks(oracleData, account.projectReplies);
    const QString mergeDifference = firstDifference(engineData, oracleData);
    QVERIFY2(mergeDifference.isEmpty(), qPrintable(mergeDifference));

    for (int order : orders) {
        const QString difference = firstDifference(ServiceData::buildDisplayList(engineData, order),
                                                   Oracle::buildDisplayList(oracleData, order));
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QStringLiteral("order %1: %2").arg(order).arg(difference)));
    }
}

void tst_Differential::generatorIsDeterministic()
{
    // A default AccountSize, the same for all three accounts, so only the seed varies between
    // them.
    const AccountSize size;
    const GeneratedAccount first = AccountGenerator(7).generate(size);
    const GeneratedAccount second = AccountGenerator(7).generate(size);
    // The same seed must give the same raw replies byte for byte, and the same parsed data.
    QCOMPARE(first.rawReplies(), second.rawReplies());
    QCOMPARE(first.serviceData, second.serviceData);
    // A different seed must change the replies, which shows the seed is actually used.
    QVERIFY(AccountGenerator(8).generate(size).rawReplies() != first.rawReplies());
}

// The comparison above is only as good as the variety the generator brings.
void tst_Differential::generatorIsHostile()
{
    // Labels of the hostile features found. The test needs each wanted label in at least one of
    // the six seeds, not in every seed.
    QSet<QString> seen;
    const auto note = [&seen](bool condition, const char *what) {
        if (condition)
            seen.insert(QLatin1String(what));
    };
    for (quint32 seed = 1; seed <= 6; ++seed) {
        const GeneratedAccount account = AccountGenerator(seed).generate({ 12, 8, 20, 6 });
        const QVariantList projects
            = Oracle::resourceList(account.serviceData, QStringLiteral("projects"));
        QStringList projectUuids;
        for (const QVariant &project : projects) {
            const QVariantMap record = project.toMap();
            note(project.type() != QVariant::Map, "project that is no object");
            note(project.type() == QVariant::Map && !record.contains(QStringLiteral("uuid")),
                 "project without uuid");
            note(record.value(QStringLiteral("uuid")) == QVariant(QString()), "empty uuid");
            note(record.value(QStringLiteral("status")) == QVariant(QStringLiteral(" inactive")),
                 "near-miss status");
            if (record.contains(QStringLiteral("uuid")))
                projectUuids << record.value(QStringLiteral("uuid")).toString();
        }
        // removeDuplicates returns how many entries it dropped, so any positive count means two
        // projects shared a uuid.
        note(projectUuids.removeDuplicates() > 0, "duplicate uuid");
        note(account.inactiveProjectIds.size() > account.projectBodies.size(),
             "project requested twice");
        for (const QVariant &reply : account.projectReplies) {
            const QVariantList tasks = reply.toMap().value(QStringLiteral("entities")).toList();
            for (const QVariant &task : tasks) {
                const QVariant attribute = task.toMap().value(QStringLiteral("attribute"));
                // Exact string comparisons, so "Next" is told apart from "next".
                note(attribute == QVariant(QStringLiteral("noplan")), "noplan");
                note(attribute == QVariant(QStringLiteral("Next")), "Next");
                note(task.type() != QVariant::Map, "task that is no object");
            }
        }
        for (const QVariant &box : account.serviceData) {
            note(box.type() != QVariant::Map, "reply that is no object");
            const QVariantList tasks = box.toMap().value(QStringLiteral("entities")).toList();
            for (const QVariant &task : tasks) {
                const QVariant priority = task.toMap().value(QStringLiteral("priority"));
                note(priority.type() == QVariant::String, "priority as text");
                // toInt also converts a priority given as text, so a text priority such as "5"
                // counts here as well.
                note(priority.toInt() > 3, "priority above 3");
                note(task.toMap().value(QStringLiteral("context")).type() == QVariant::LongLong,
                     "number where a uuid belongs");
            }
        }
    }
    const QStringList wanted = { "project that is no object",
                                 "project without uuid",
                                 "empty uuid",
                                 "near-miss status",
                                 "duplicate uuid",
                                 "noplan",
                                 "Next",
                                 "task that is no object",
                                 "reply that is no object",
                                 "priority as text",
                                 "priority above 3",
                                 "number where a uuid belongs" };
    // A label never seen fails the test and names the feature the generator did not produce.
    for (const QString &what : wanted)
        QVERIFY2(seen.contains(what), qPrintable(what));
}

// Only data functions run here, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_Differential)
#include "tst_differential.moc"
