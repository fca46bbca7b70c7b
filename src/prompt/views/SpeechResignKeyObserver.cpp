#include "prompt/views/SpeechResignKeyObserver.h"

#include <QGuiApplication>
#include <QWindow>

SpeechResignKeyObserver::SpeechResignKeyObserver(QObject* parent)
    : QObject(parent)
    , m_keyWindow(QGuiApplication::focusWindow())
{
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        const bool resigned = m_keyWindow && m_keyWindow != now;
        m_keyWindow = now;
        if (resigned)
            Q_EMIT didResignKey();
    });
}
