#pragma once

#include <QQuickView>

/// The program's one window: hosts the QML scene and closes when the QML quits.
class QmlApplicationViewer : public QQuickView
{
    Q_OBJECT

public:
    explicit QmlApplicationViewer(QWindow *parent = nullptr);
    ~QmlApplicationViewer() override;

    void showView();
};
