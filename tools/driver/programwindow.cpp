/*
 * Builds the program's QML view with the engine exposed to QML as vyLogic, then drives it the way
 * a user would, through QTest mouse clicks and key presses sent to the window. It also reads state
 * back: the root item's state and position, item texts, and the task list's model and delegates.
 * Items are found by objectName paths through item(); click, typeInto, textOf, listRows and
 * rowTexts return false or empty when a name is not found. typeInto clicks the field first so that
 * the keys reach it.
 */
#include "programwindow.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QMap>
#include <QQmlContext>
#include <QQuickItem>
#include <QTest>
#include <QUrl>

ProgramWindow::ProgramWindow(const QString &serviceOrigin)
    : m_engine(serviceOrigin)
{
    // The context property is set before setSource because the QML is created during setSource,
    // and bindings that use vyLogic would find it undefined if it were set afterwards.
    m_view.rootContext()->setContextProperty(QStringLiteral("vyLogic"), &m_engine);
    m_view.setSource(QUrl(QStringLiteral("qrc:/qml/vantry_qml/vantry.qml")));
    m_view.showView();
}

QQuickItem *ProgramWindow::root() const
{
    return m_view.rootObject();
}

QQuickItem *ProgramWindow::item(const QString &path) const
{
    // Each path segment searches the descendants of the item found so far. If that item already
    // carries the segment's name, it stays put, so a leading segment that names the root does not
    // move the search. Once a segment finds nothing, the loop stops and nullptr is returned.
    QQuickItem *found = root();
    for (const QString &name : path.split(QLatin1Char('/'))) {
        if (!found)
            break;
        if (found->objectName() != name)
            found = found->findChild<QQuickItem *>(name);
    }
    return found;
}

QString ProgramWindow::textOf(const QString &path) const
{
    QQuickItem *found = item(path);
    // Items without a text property yield an invalid QVariant, which turns into an empty string.
    return found ? found->property("text").toString() : QString();
}

bool ProgramWindow::waitForExposed()
{
    return QTest::qWaitForWindowExposed(&m_view);
}

bool ProgramWindow::click(const QString &objectName)
{
    QQuickItem *target = item(objectName);
    if (!target)
        return false;
    // The centre is mapped to scene coordinates, which are the window coordinates mouseClick
    // expects. For example, a 100x40 item at scene (20,300) is clicked at (70,320).
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&m_view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool ProgramWindow::typeInto(const QString &objectName, const QString &text)
{
    if (!click(objectName))
        return false;
    // Ctrl+A selects the field's existing text and Delete removes it, so the typed text replaces
    // the old contents instead of being added to them.
    QTest::keyClick(&m_view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&m_view, Qt::Key_Delete);
    // A newline becomes a Return key press. Every other character is sent as Key_unknown with the
    // character as the event text, so characters without a key code can still be typed.
    for (const QChar character : text) {
        if (character == QLatin1Char('\n'))
            QTest::keyClick(&m_view, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, &m_view, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
    }
    return true;
}

bool ProgramWindow::waitForScreen(const QString &state, int timeout)
{
    // The screens sit side by side and the root slides left by index times its width. For
    // mainscreen at width 360, the wait lasts until x is -720. The state changes before the slide
    // ends, so checking both conditions means the animation has finished. Unknown state names fail
    // at once.
    static const QMap<QString, int> screenIndex = {
        { QStringLiteral("login"), 0 },
        { QStringLiteral("progress"), 1 },
        { QStringLiteral("mainscreen"), 2 },
    };
    QQuickItem *rootItem = root();
    if (!rootItem || !screenIndex.contains(state))
        return false;
    return QTest::qWaitFor(
        [&] {
            return rootItem->state() == state
                && rootItem->x() == -screenIndex.value(state) * rootItem->width();
        },
        timeout);
}

QVariantList ProgramWindow::listRows() const
{
    QVariantList rows;
    QQuickItem *listView = item(QStringLiteral("actionListview"));
    if (!listView)
        return rows;
    // Only a QAbstractItemModel is read. A model given as a JS array or a count gives null here
    // and an empty list.
    const auto *model = listView->property("model").value<QAbstractItemModel *>();
    if (!model)
        return rows;
    const QHash<int, QByteArray> roles = model->roleNames();
    // Each row of column 0 becomes a map from role name to value. Roles whose data is invalid for
    // that row are left out of the map.
    for (int row = 0; row < model->rowCount(); ++row) {
        QVariantMap values;
        for (auto role = roles.constBegin(); role != roles.constEnd(); ++role) {
            const QVariant value = model->data(model->index(row, 0), role.key());
            if (value.isValid())
                values.insert(QString::fromUtf8(role.value()), value);
        }
        rows.append(values);
    }
    return rows;
}

static void collectTexts(QQuickItem *item, QQuickItem *row, QList<QPair<qreal, QString>> &texts)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->inherits("QQuickText") && child->isVisible() && child->width() > 0) {
            texts.append(
                { child->mapToItem(row, QPointF(0, 0)).x(), child->property("text").toString() });
        }
        collectTexts(child, row, texts);
    }
}

QStringList ProgramWindow::rowTexts(int row) const
{
    QQuickItem *listView = item(QStringLiteral("actionListview"));
    if (!listView)
        return {};
    // forceLayout makes the view build delegates for pending model changes now. itemAtIndex gives
    // null for a row that has no delegate instance, and then an empty list is returned.
    QMetaObject::invokeMethod(listView, "forceLayout");
    QQuickItem *rowItem = nullptr;
    QMetaObject::invokeMethod(listView, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, rowItem),
                              Q_ARG(int, row));
    if (!rowItem)
        return {};
    QList<QPair<qreal, QString>> texts;
    collectTexts(rowItem, rowItem, texts);
    // Sorting by x relative to the row gives left-to-right order whatever the item tree order.
    // std::sort is not stable, so texts with equal x may come out in any order.
    std::sort(texts.begin(), texts.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList shown;
    for (const auto &text : texts)
        shown.append(text.second);
    return shown;
}
