#pragma once

#include "qmlapplicationviewer.h"
#include "vylogic.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class QQuickItem;

/// The program put together as qMain does it, with the engine pointed at a
/// given service, and driven as a user would: real mouse clicks and key
/// presses on its window. For the whole-program test and the screenshots.
class ProgramWindow
{
public:
    explicit ProgramWindow(const QString &serviceOrigin);

    QmlApplicationViewer &view() { return m_view; }
    VyLogic &engine() { return m_engine; }

    /// The root item; its state names the screen in view.
    QQuickItem *root() const;
    /// The item of that objectName, or nullptr; "a/b" is the item b inside a.
    QQuickItem *item(const QString &path) const;

    /// The text that the item shows; empty when there is no such item.
    QString textOf(const QString &path) const;

    bool waitForExposed();
    /// A left click in the middle of the item; false when there is no such item.
    bool click(const QString &objectName);
    /// Clicks into the field and types the text key by key over what it held.
    bool typeInto(const QString &objectName, const QString &text);
    /// Waits until the root item is in state and the slide to it has ended.
    bool waitForScreen(const QString &state, int timeout = 10000);

    /// The list the task list shows, one map of its six keys per row.
    QVariantList listRows() const;
    /// The texts a row of the task list shows, left to right.
    QStringList rowTexts(int row) const;

private:
    // In qMain's order: the view before the engine, so the engine goes first.
    QmlApplicationViewer m_view;
    VyLogic m_engine;
};
