// Feeds arbitrary replies through everything that happens to a reply once it
// has arrived: parse, store, collect the inactive projects, merge, the four
// orderings and both file formats. The engine must neither crash nor differ
// from the plain reference, and the raw file must hold every body as sent.
//
// The input is split at each line "%%": resources, the seven boxes in chain
// order, then project replies, handed out to the inactive projects in turn.

#include "oracle.h"
#include "servicedata.h"

#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QString>

using namespace ServiceData;

namespace {

// Enough for the merge to see several projects; bounded so that one input
// cannot make a run of many seconds.
constexpr int maxProjectRequests = 32;

QList<QByteArray> splitBodies(const QByteArray &input)
{
    QList<QByteArray> bodies;
    int start = 0;
    for (;;) {
        const int separator = input.indexOf("\n%%\n", start);
        if (separator < 0) {
            bodies.append(input.mid(start));
            return bodies;
        }
        bodies.append(input.mid(start, separator - start));
        start = separator + 4;
    }
}

void check(bool condition)
{
    if (!condition)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QList<QByteArray> bodies = splitBodies(input);

    // Stored as the chain stores them, whether or not a body parses: a run
    // stops at a failed parse, so every state it can leave is a prefix of this.
    QVariantMap serviceData;
    QMap<QString, QByteArray> rawReplies;
    for (int step = 1; step < InactiveProjectsStep && step - 1 < bodies.size(); ++step) {
        const QString name = QString::fromLatin1(StepNames[step]);
        rawReplies.insert(name, bodies.at(step - 1));
        serviceData.insert(name, QJsonDocument::fromJson(bodies.at(step - 1)).toVariant());
    }

    const QStringList projectIds
        = collectInactiveProjects(resourceList(serviceData, QStringLiteral("projects")));
    check(projectIds
          == Oracle::collectInactiveProjects(
              Oracle::resourceList(serviceData, QStringLiteral("projects"))));

    const QList<QByteArray> projectBodies = bodies.mid(InactiveProjectsStep - 1);
    QVariantList projectReplies;
    if (!projectBodies.isEmpty()) {
        const QString name = QString::fromLatin1(StepNames[InactiveProjectsStep]);
        for (int i = 0; i < projectIds.size() && i < maxProjectRequests; ++i) {
            const QByteArray &body = projectBodies.at(i % projectBodies.size());
            rawReplies[name] += body + '\n';
            projectReplies.append(QJsonDocument::fromJson(body).toVariant());
        }
    }

    QVariantMap reference = serviceData;
    mergeInactiveProjectTasks(serviceData, projectReplies);
    Oracle::mergeInactiveProjectTasks(reference, projectReplies);
    check(serviceData == reference);

    for (int order = OrderByBox; order <= OrderByPriority; ++order) {
        const QVariantList list = buildDisplayList(serviceData, order);
        check(list == Oracle::buildDisplayList(reference, order));
        orderedListText(list);
    }

    // The backup holds every box's body byte for byte, in chain order.
    const QByteArray raw = rawReplyText(rawReplies);
    int position = 0;
    for (int step = FirstBoxStep; step < StepCount; ++step) {
        const QString name = QString::fromLatin1(StepNames[step]);
        const QByteArray section
            = QByteArray(StepNames[step]) + ":\n" + rawReplies.value(name) + "\n\n";
        check(raw.mid(position, section.size()) == section);
        position += section.size();
    }
    check(position == raw.size());
    return 0;
}
