#include "vylogic.h"

#include "buildconfig.h"
#include "servicedata.h"

#include <QDebug>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

using namespace ServiceData;

VyLogic::VyLogic()
    : VyLogic(BuildConfig::serviceOrigin())
{
}

VyLogic::VyLogic(const QString &serviceOrigin, int transferTimeout)
    : QWidget(nullptr)
    , step(0)
    , statusCode(0)
    , projectIndex(0)
    , networkManager(new QNetworkAccessManager(this))
    , currentReply(nullptr)
    , errorSeen(false)
    , serviceBaseUrl(serviceOrigin)
{
    // A followed redirect would carry the session cookie, or for a 307 the
    // sign-in form, to wherever the server points; a redirect is handled as
    // the reply of its step instead.
    networkManager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // A server that accepts the connection and then goes silent would
    // otherwise leave the run waiting for ever.
    networkManager->setTransferTimeout(transferTimeout);

    connect(networkManager, SIGNAL(sslErrors(QNetworkReply *, QList<QSslError>)), this,
            SLOT(ignoreSSLErrors(QNetworkReply *, QList<QSslError>)));
}

VyLogic::~VyLogic()
{
    // The manager deletes its replies only after our own members are gone;
    // nothing a dying reply emits may reach them.
    const QList<QNetworkReply *> replies = networkManager->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->disconnect(this);
}

int VyLogic::ConnectAndDownload(const QString &username, const QString &password)
{
    // Nothing of an earlier run still in flight may reach this one.
    if (currentReply) {
        currentReply->disconnect(this);
        currentReply->abort();
        currentReply->deleteLater();
        currentReply = nullptr;
    }

    step = 0;
    statusCode = StatusInProgress;
    statusText = QStringLiteral("Logging in");
    dataModel.clear();
    serviceData.clear();
    rawReplies.clear();
    errorSeen = false;
    inactiveProjectReplies.clear();
    projectIndex = 0;

    const QByteArray form
        = "username=" + formEncode(username) + "&password=" + formEncode(password);
    sendRequest(QStringLiteral("/signin"), &form);
    reportStatus();
    return 0;
}

void VyLogic::sendRequest(const QString &path, const QByteArray *formBody)
{
    currentUrl = serviceBaseUrl + path;
    QNetworkRequest request(QUrl(currentUrl, QUrl::TolerantMode));
    if (formBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        currentReply = networkManager->post(request, *formBody);
    } else {
        currentReply = networkManager->get(request);
    }

    connect(currentReply, SIGNAL(finished()), this, SLOT(replyFinished()));
    connect(currentReply, SIGNAL(error(QNetworkReply::NetworkError)), this,
            SLOT(replyError(QNetworkReply::NetworkError)));
    connect(currentReply, SIGNAL(sslErrors(QList<QSslError>)), this,
            SLOT(replySSLError(QList<QSslError>)));
}

void VyLogic::reportStatus()
{
    emit downloadStatusUpdated(statusCode, statusText);
}

void VyLogic::reportAndLog()
{
    // A handler of the signal may already have started the next run.
    const QString message = statusText;
    reportStatus();
    qDebug() << message;
}

void VyLogic::replyFinished()
{
    QNetworkReply *reply = currentReply;
    currentReply = nullptr;
    reply->deleteLater();

    const QByteArray body = reply->readAll();
    if (errorSeen)
        return;

    const QString stepName = QString::fromLatin1(StepNames[step]);
    // The same line as streaming the body itself, a whole account's worth faster.
    qDebug().noquote() << StepNames[step] << " reply body:\n" << debugQuoted(body);

    if (step != 0) {
        QJsonParseError parseError;
        const QVariant parsed = QJsonDocument::fromJson(body, &parseError).toVariant();
        if (step == InactiveProjectsStep) {
            QByteArray &projectBodies = rawReplies[stepName];
            projectBodies += body;
            projectBodies += '\n';
            inactiveProjectReplies.append(parsed);
            ++projectIndex;
        } else {
            rawReplies.insert(stepName, body);
            serviceData.insert(stepName, parsed);
            if (step == 1)
                CollectInactiveProjects();
        }

        if (parseError.error != QJsonParseError::NoError) {
            statusText = QStringLiteral("Error parsing JSON from URL: ") + currentUrl;
            const int line = body.left(parseError.offset).count('\n') + 1;
            qDebug() << statusText << ": " << parseError.errorString() << ", on line: " << line;
            statusCode = StatusParseError;
            reportStatus();
            return;
        }
    }

    if (step != InactiveProjectsStep)
        ++step;
    if (step == InactiveProjectsStep && projectIndex >= inactiveProjectIds.size())
        step = StepCount;

    if (step == StepCount) {
        statusCode = StatusFinished;
        statusText = QStringLiteral("Downloading finished");
        MergeInactiveProjectTasks();
        SetDataModelOrdering(OrderByBox);
        reportAndLog();
        return;
    }

    if (step == 1) {
        sendRequest(QStringLiteral("/api/resources_init"));
    } else if (step == InactiveProjectsStep) {
        // One path segment whatever the uuid holds, so that it cannot name
        // another resource.
        const QString uuid = inactiveProjectIds.at(projectIndex);
        const QString path = QStringLiteral("/api/tasks/project/")
            + QString::fromLatin1(QUrl::toPercentEncoding(uuid));
        // Encoding leaves dots alone, and the network layer would resolve a
        // "." or ".." segment into the folder itself or its parent.
        if (uuid == QLatin1String(".") || uuid == QLatin1String("..")) {
            currentUrl = serviceBaseUrl + path;
            reportNetworkError(QNetworkReply::ProtocolInvalidOperationError,
                               QStringLiteral("Project identifier is a dot segment and cannot be "
                                              "requested"));
            return;
        }
        sendRequest(path);
    } else {
        sendRequest(QStringLiteral("/api/tasks/") + QString::fromLatin1(StepNames[step]));
    }
    statusText
        = QStringLiteral("Downloading data for box: ") + QString::fromLatin1(StepNames[step]);
    reportStatus();
}

void VyLogic::replyError(QNetworkReply::NetworkError code)
{
    reportNetworkError(code, currentReply->errorString());
}

void VyLogic::reportNetworkError(QNetworkReply::NetworkError code, const QString &reason)
{
    errorSeen = true;
    statusText = QStringLiteral("Network error accessing URL: ") + currentUrl
        + QStringLiteral(", error: ") + QString::number(code) + QStringLiteral(": ") + reason;
    statusCode = StatusNetworkError;
    reportAndLog();
}

void VyLogic::replySSLError(const QList<QSslError> &errors)
{
    Q_UNUSED(errors);
    statusText = QStringLiteral("SSL network error accessing URL: ") + currentUrl
        + QStringLiteral(", error: ") + currentReply->errorString();
    statusCode = StatusNetworkError;
    reportAndLog();
}

void VyLogic::ignoreSSLErrors(QNetworkReply *reply, QList<QSslError> errors)
{
    // A certificate that does not verify must fail its request.
    Q_UNUSED(reply);
    Q_UNUSED(errors);
}

int VyLogic::SetDataModelOrdering(int order)
{
    dataModel = buildDisplayList(serviceData, order);
    return 0;
}

QVariantList VyLogic::GetDataModel()
{
    return dataModel;
}

int VyLogic::CollectInactiveProjects()
{
    projectIndex = 0;
    inactiveProjectIds
        = collectInactiveProjects(resourceList(serviceData, QStringLiteral("projects")));
    return 0;
}

QString VyLogic::GetContextName(QVariantMap task)
{
    return lookUpName(resourceList(serviceData, QStringLiteral("contexts")),
                      task.value(QStringLiteral("context")).toString());
}

QString VyLogic::GetProjectName(QVariantMap task)
{
    return lookUpName(resourceList(serviceData, QStringLiteral("projects")),
                      task.value(QStringLiteral("project")).toString());
}

int VyLogic::MergeInactiveProjectTasks()
{
    mergeInactiveProjectTasks(serviceData, inactiveProjectReplies);
    return 0;
}

QString VyLogic::GetSaveFileName(int fileType)
{
    QString selectedFilter = fileType == FileTypeRawJson ? QStringLiteral("Raw JSON (*.json)")
                                                         : QStringLiteral("Ordered list (*.txt)");
    return QFileDialog::getSaveFileName(this, tr("Save File"), QString(),
                                        tr("Ordered list (*.txt);;Raw JSON (*.json)"),
                                        &selectedFilter);
}

int VyLogic::SaveDataToFile(QString filename, int fileType)
{
    // QSaveFile would open an empty name and fail only at commit.
    if (filename.isEmpty())
        return SaveOpenFailed;

    // The old file is replaced only once the new one is wholly written.
    QSaveFile file(filename);
    // A folder that allows no new file beside the target still lets an
    // existing, writable file be written in place, as a plain open would.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return SaveOpenFailed;

    const QByteArray content
        = fileType == FileTypeRawJson ? rawReplyText(rawReplies) : orderedListText(dataModel);
    // commit() can report success after its own final flush failed on a
    // full disk, so the flush is done and checked here first.
    if (file.write(content) != content.size() || !file.flush()
        || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        file.commit();
        return SaveWriteFailed;
    }
    return file.commit() ? SaveOk : SaveWriteFailed;
}
