/*
 * Hosts the QML scene in a view that closes when the engine quits and resizes the root item with
 * the window.
 */
#include "qmlapplicationviewer.h"

#include <QQmlEngine>

QmlApplicationViewer::QmlApplicationViewer(QWindow *parent)
    : QQuickView(parent)
{
    connect(engine(), SIGNAL(quit()), this, SLOT(close()));
    setResizeMode(QQuickView::SizeRootObjectToView);
}

QmlApplicationViewer::~QmlApplicationViewer() = default;

void QmlApplicationViewer::showView()
{
    show();
}
