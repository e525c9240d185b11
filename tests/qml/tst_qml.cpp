#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>
#include <QtQuickTest>

// Stands in for the engine: records every call the QML makes and answers with
// what the test case set up.
class VyLogicStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList calls READ calls)
    Q_PROPERTY(QVariantList dataModel MEMBER m_dataModel)
    Q_PROPERTY(QString chosenFileName MEMBER m_chosenFileName)
    Q_PROPERTY(int saveResult MEMBER m_saveResult)

public:
    QVariantList calls() const { return m_calls; }

    Q_INVOKABLE void reset()
    {
        m_calls.clear();
        m_dataModel.clear();
        m_chosenFileName.clear();
        m_saveResult = 0;
    }

    Q_INVOKABLE int ConnectAndDownload(const QString &username, const QString &password)
    {
        record({ QStringLiteral("ConnectAndDownload"), username, password });
        // The engine reports its first status within this call.
        emit downloadStatusUpdated(1, QStringLiteral("Logging in"));
        return 0;
    }

    Q_INVOKABLE int SetDataModelOrdering(int order)
    {
        record({ QStringLiteral("SetDataModelOrdering"), order });
        return 0;
    }

    Q_INVOKABLE QVariantList GetDataModel()
    {
        record({ QStringLiteral("GetDataModel") });
        return m_dataModel;
    }

    Q_INVOKABLE QString GetSaveFileName(int fileType)
    {
        record({ QStringLiteral("GetSaveFileName"), fileType });
        return m_chosenFileName;
    }

    Q_INVOKABLE int SaveDataToFile(QString filename, int fileType)
    {
        record({ QStringLiteral("SaveDataToFile"), filename, fileType });
        return m_saveResult;
    }

signals:
    void downloadStatusUpdated(int status, QString message);

private:
    void record(const QVariantList &call) { m_calls.append(QVariant(call)); }

    QVariantList m_calls;
    QVariantList m_dataModel;
    QString m_chosenFileName;
    int m_saveResult = 0;
};

// Every message of the run, so that a test can see the buttons' click lines
// and that the QML printed no warning.
class MessageLog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList lines READ lines)
    Q_PROPERTY(QStringList warnings READ warnings)

public:
    static MessageLog *instance()
    {
        static MessageLog log;
        return &log;
    }

    QStringList lines() const { return m_lines; }
    QStringList warnings() const { return m_warnings; }

    /// Empties the log and puts the log in front of QtTest's own handler,
    /// which QtTest installs anew for every test file.
    Q_INVOKABLE void clear()
    {
        m_lines.clear();
        m_warnings.clear();
        const QtMessageHandler current = qInstallMessageHandler(handle);
        if (current != handle)
            m_previousHandler = current;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        MessageLog *log = instance();
        if (type == QtDebugMsg || type == QtInfoMsg)
            log->m_lines.append(message);
        else
            log->m_warnings.append(message);
        if (log->m_previousHandler)
            log->m_previousHandler(type, context, message);
    }

    QtMessageHandler m_previousHandler = nullptr;
    QStringList m_lines;
    QStringList m_warnings;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // A new engine, and a new stand-in, for every test file.
        auto *standIn = new VyLogicStandIn;
        standIn->setParent(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("vyLogic"), standIn);
        engine->rootContext()->setContextProperty(QStringLiteral("messageLog"),
                                                  MessageLog::instance());
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_qml, Setup)

#include "tst_qml.moc"
