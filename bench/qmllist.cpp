// The task list's loadNewData with a whole account's display list, in the real
// VyActionList under a real display: time to the filled model and to the
// first frame that shows it. Prints "filled_ms X frame_ms Y rows N".

#include "largeaccount.h"
#include "servicedata.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTextStream>
#include <QTimer>

namespace {

// Each measurement repeats this many times and the median is reported; with 5 rounds that is the
// third-smallest value.
constexpr int rounds = 5;
// Upper bound for each wait on a frame, restarted by every nextFrame call.
constexpr int frameTimeoutMs = 60000;

// Stands in for the engine: hands out a list built once from the account.
class ListSource : public QObject
{
    Q_OBJECT

public:
    explicit ListSource(const QVariantList &list)
        : m_list(list)
    {
    }

    // Accepts any ordering and reports 0; the list stays in the OrderByBox order it was built
    // with.
    Q_INVOKABLE int SetDataModelOrdering(int) { return 0; }
    Q_INVOKABLE QVariantList GetDataModel() { return m_list; }

private:
    QVariantList m_list;
};

// Sorts its own copy and takes the element at size/2, so for an even count it returns the upper of
// the two middle values.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "usage: vantry-bench-qml ACCOUNT-DIRECTORY\n";
        return 2;
    }
    LargeAccount account;
    QString error;
    if (!account.read(app.arguments().at(1), &error)) {
        err << error << '\n';
        return 1;
    }
    QVariantMap data = account.serviceData();
    // Inactive-project tasks are merged into the data before the display list is built, so the
    // list holds them too.
    ServiceData::mergeInactiveProjectTasks(data, account.projectReplies());
    ListSource source(ServiceData::buildDisplayList(data, ServiceData::OrderByBox));

    QQuickView view;
    view.rootContext()->setContextProperty(QStringLiteral("vyLogic"), &source);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(800, 600);
    view.setSource(QUrl(QStringLiteral("qrc:/qml/vantry_qml/VyActionList.qml")));
    if (view.status() != QQuickView::Ready || !view.rootObject()) {
        err << "VyActionList did not load\n";
        return 1;
    }

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    // The loop's exit code tells the two outcomes apart: 1 when the timeout fires, 0 when a frame
    // is swapped.
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] { loop.exit(0); });
    auto nextFrame = [&] {
        timeout.start(frameTimeoutMs);
        return loop.exec() == 0;
    };
    view.show();
    // Waiting for the first frame first keeps the initial scene rendering out of the timed rounds.
    if (!nextFrame()) {
        err << "no first frame\n";
        return 1;
    }

    QVector<double> filled;
    QVector<double> framed;
    int rows = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        QMetaObject::invokeMethod(view.rootObject(), "loadNewData");
        // The "filled" time covers only the loadNewData call itself.
        filled.append(timer.nsecsElapsed() / 1e6);
        // Requests a repaint so that a frame follows the model change.
        view.update();
        if (!nextFrame()) {
            err << "no frame after loading the list\n";
            return 1;
        }
        // Measured from the same start, so this time includes the fill time.
        framed.append(timer.nsecsElapsed() / 1e6);
        auto *list = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("actionListview"));
        // -1 marks a missing actionListview, which can never equal the list size.
        rows = list ? list->property("count").toInt() : -1;
    }
    QTextStream(stdout) << "filled_ms " << median(filled) << " frame_ms " << median(framed)
                        << " rows " << rows << Qt::endl;
    // Exit 0 only when the shown row count matches the list handed out.
    return rows == source.GetDataModel().size() ? 0 : 1;
}

#include "qmllist.moc"
