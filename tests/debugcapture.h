/*
 * Swaps in a static message handler for as long as an instance lives, keeping only debug-level
 * text in a shared list that the constructor empties. Other message types are dropped, and the
 * destructor restores the previous handler.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the debug output of whatever runs while it lives.
class DebugCapture
{
public:
    DebugCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&DebugCapture::handler);
    }
    ~DebugCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtDebugMsg)
            s_lines.append(message);
    }
    inline static QStringList s_lines;
    QtMessageHandler m_previous;
};
