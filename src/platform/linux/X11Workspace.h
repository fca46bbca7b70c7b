#pragma once

#include "DesktopEntries.h"
#include "platform/Workspace.h"

#include <QAbstractNativeEventFilter>

struct xcb_connection_t;

// The workspace of an EWMH desktop. The frontmost application is the owner (_NET_WM_PID) of
// _NET_ACTIVE_WINDOW; its name, identifier and icon come from its desktop entry, else from WM_CLASS.
// An activation is announced when the active window passes to another process (the window manager's
// interim "no window" is skipped). URLs open through the desktop, except the accessibility-permission
// address, which switches the accessibility bus on (this desktop's form of granting that permission)
// and opens the desktop's accessibility settings when they are installed. An application without a
// desktop entry goes by its window class; its file is its program and its icon the one its window shows.
// Our own tool windows (the prompt panel) act as panels that do not activate this application: while
// one is in front the application before it stays frontmost and no activation is announced.
class X11Workspace : public Workspace, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // ownBundleIdentifier: this program's identifier (the information dictionary's), reported for its
    // own windows.
    explicit X11Workspace(std::optional<QString> ownBundleIdentifier, QObject* parent = nullptr);
    ~X11Workspace() override;

    static QString accessibilitySettingsUrl();

    std::optional<RunningApplication> frontmostApplication() const override;
    std::optional<QString> urlForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const override;
    bool fileExistsAtPath(const QString& path) const override;
    std::optional<QString> pathForImageResource(const QString& bundlePath, const QString& name) const override;
    QImage imageWithContentsOfFile(const QString& path) const override;
    QImage iconForFile(const QString& path) const override;
    bool openURL(const QUrl& url) override;
    bool isCompositing() const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    quint32 activeWindow() const;
    std::optional<RunningApplication> applicationOf(quint32 window) const;
    QList<quint32> clientWindows() const;
    // WM_CLASS: instance and class.
    std::pair<QString, QString> windowClass(quint32 window) const;
    qint32 windowPid(quint32 window) const;
    QImage windowIcon(quint32 window) const;
    void announceActivation();
    void remember(quint32 window, std::optional<RunningApplication> application) const;
    // A tool window, popup or tooltip of this process: it takes the keyboard without activating us.
    static bool isOurPanel(quint32 window);

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    quint32 m_activeWindowAtom = 0;
    quint32 m_pidAtom = 0;
    const std::optional<QString> m_ownBundleIdentifier;
    mutable DesktopEntries m_entries;
    std::optional<qint32> m_lastActivePid;
    // The frontmost application and the window it was worked out for.
    mutable std::optional<RunningApplication> m_lastFrontmost;
    mutable quint32 m_lastFrontmostWindow = 0;
};
