#pragma once

#include "platform/Workspace.h"
#include "platform/linux/desktop/ApplicationIcons.h"
#include "platform/linux/desktop/DesktopEntries.h"
#include "platform/linux/x11/X11WindowProperties.h"

#include <QAbstractNativeEventFilter>
#include <functional>
#include <vector>

class QTimer;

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
    std::optional<QRect> frontmostWindowFrame() const override;
    std::optional<QRect> frameOfOwnWindow(const QWindow* window) const override;
    std::optional<QString> urlForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const override;
    bool fileExistsAtPath(const QString& path) const override;
    std::optional<QString> pathForImageResource(const QString& bundlePath, const QString& name) const override;
    QImage imageWithContentsOfFile(const QString& path) const override;
    QImage iconForFile(const QString& path) const override;
    bool openURL(const QUrl& url) override;
    bool isCompositing() const override;
    std::optional<QColor> trayForegroundColor() const override;
    void returnFocusToFrontmostApplication(std::function<void(bool confirmed)> done) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::optional<RunningApplication> applicationOf(quint32 window) const;
    // The window owning the selection <prefix><screen> (EWMH manager selections); 0 when none does.
    quint32 managerOf(const QByteArray& selectionPrefix) const;
    void announceActivation();
    void activeWindowChanged();
    void classChanged(quint32 window);
    void settleFocusReturns(bool confirmed);
    void remember(quint32 window, std::optional<RunningApplication> application) const;

    xcb_connection_t* m_connection = nullptr;
    const X11WindowProperties m_windows;
    const std::optional<QString> m_ownBundleIdentifier;
    mutable DesktopEntries m_entries;
    const ApplicationIcons m_icons;
    std::optional<qint32> m_lastActivePid;
    // The frontmost application and the window it was worked out for.
    mutable std::optional<RunningApplication> m_lastFrontmost;
    mutable quint32 m_lastFrontmostWindow = 0;
    // Waiting for the window manager to confirm that this window holds the keyboard again.
    quint32 m_focusReturnWindow = 0;
    std::vector<std::function<void(bool)>> m_focusReturns;
    QTimer* m_focusReturnTimeout = nullptr;
};
