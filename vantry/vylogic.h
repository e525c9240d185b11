#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QNetworkAccessManager;

/// The download engine: signs in to the task service, fetches every box and
/// inactive project one request at a time, and builds and saves the list.
class VyLogic : public QWidget
{
    Q_OBJECT

public:
    enum Status {
        StatusInProgress = 1,
        StatusFinished = 2,
        StatusNetworkError = -1,
        StatusParseError = -2,
    };

    enum SaveResult {
        SaveOk = 0,
        SaveOpenFailed = -3,
        SaveWriteFailed = -4,
    };

    /// Milliseconds a transfer may go without progress before it is abandoned.
    static constexpr int defaultTransferTimeout = 60000;

    VyLogic();
    /// The same engine pointed at another HTTPS origin.
    explicit VyLogic(const QString &serviceOrigin, int transferTimeout = defaultTransferTimeout);
    ~VyLogic() override;

signals:
    void downloadStatusUpdated(int status, QString message);

private slots:
    void replyFinished();
    void replyError(QNetworkReply::NetworkError code);
    void replySSLError(const QList<QSslError> &errors);
    void ignoreSSLErrors(QNetworkReply *reply, QList<QSslError> errors);

public:
    Q_INVOKABLE int ConnectAndDownload(const QString &username, const QString &password);
    Q_INVOKABLE int SetDataModelOrdering(int order);
    Q_INVOKABLE QVariantList GetDataModel();
    Q_INVOKABLE QString GetSaveFileName(int fileType);
    Q_INVOKABLE int SaveDataToFile(QString filename, int fileType);

private:
    int CollectInactiveProjects();
    QString GetContextName(QVariantMap task);
    QString GetProjectName(QVariantMap task);
    int MergeInactiveProjectTasks();

    void sendRequest(const QString &path, const QByteArray *formBody = nullptr);
    void reportStatus();
    void reportAndLog();
    void reportNetworkError(QNetworkReply::NetworkError code, const QString &reason);

    int step;
    QVariantList dataModel;
    QVariantMap serviceData;
    QMap<QString, QByteArray> rawReplies;
    int statusCode;
    QString statusText;
    int projectIndex;
    QStringList inactiveProjectIds;
    QVariantList inactiveProjectReplies;
    QNetworkAccessManager *networkManager;
    QNetworkReply *currentReply;
    bool errorSeen;

    const QString serviceBaseUrl;
    QString currentUrl; // what the request in flight asked for, for the messages
};
