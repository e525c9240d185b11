#include "buildconfig.h"
#include "qmlapplicationviewer.h"
#include "vylogic.h"

#include <QApplication>
#include <QQmlContext>
#include <QScopedPointer>
#include <QUrl>

QApplication *newApplication(int &argc, char **argv)
{
    return new QApplication(argc, argv);
}

int qMain(int argc, char **argv)
{
    // Deleted last: the view and the engine need it until they are gone.
    QScopedPointer<QApplication> app(newApplication(argc, argv));

    BuildConfig::trustBuiltInCertificates();

    QmlApplicationViewer viewer;
    VyLogic logic;

    // The QML calls the engine and connects to it while it loads.
    viewer.rootContext()->setContextProperty(QStringLiteral("vyLogic"), &logic);
    viewer.setSource(QUrl(QStringLiteral("qrc:/qml/vantry_qml/vantry.qml")));

    viewer.showView();
    return app->exec();
}

int main(int argc, char *argv[])
{
    return qMain(argc, argv);
}
