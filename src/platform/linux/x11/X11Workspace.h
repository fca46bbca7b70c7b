#pragma once

#include "platform/Workspace.h"
#include "platform/linux/desktop/ApplicationIcons.h"
#include "platform/linux/desktop/DesktopEntries.h"
#include "platform/linux/x11/X11SelectionReader.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/XcbOwnership.h"

#include <QAbstractNativeEventFilter>
#include <functional>
#include <vector>

struct xcb_connection_t;

// The workspace of an EWMH desktop. The frontmost application is the owner (_NET_WM_PID, else the process
// the X server knows for the window's client) of _NET_ACTIVE_WINDOW; its name, identifier and icon come from its
// desktop entry, else from WM_CLASS. An activation is announced when the active window passes to another process (the
// window manager's interim "no window" is skipped). URLs open through the desktop, except the accessibility-permission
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
    quint64 frontmostWindow() const override;
    bool isTerminalWindow(quint64 window) const override;
    std::optional<QString> highlightedTextOf(quint64 window) override;
    bool isWindowOfProcess(quint64 window, qint32 pid) const override;
    bool waitUntilWindowAnswers(quint64 window,
                                std::chrono::milliseconds bound,
                                const std::function<bool()>& giveUp) override;
    void lendKeyboardTo(quint64 window, std::function<void(bool confirmed)> done) override;
    void takeKeyboardBack(std::function<void(bool confirmed)> done) override;
    bool isKeyboardLent() const override { return m_lentFrom != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::optional<RunningApplication> applicationOf(quint32 window) const;
    // The window owning the selection <prefix><screen> (EWMH manager selections); 0 when none does.
    quint32 managerOf(const QByteArray& selectionPrefix) const;
    void announceActivation();
    void activeWindowChanged();
    void classChanged(quint32 window);
    // Asks the window manager to give the window the keyboard (as a pager: no focus-stealing checks).
    void requestActivation(quint32 window);
    // done(true) once the window is the active one, false when it has not become so in time; later on
    // this thread, never inside the call.
    void whenActive(quint32 window, std::function<void(bool)> done);
    void finishWait(quint64 id, bool confirmed);
    // The panel of ours on screen that takes the keyboard (not an overlay); 0 when none is.
    quint32 keyboardPanelOnScreen() const;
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
    // Waiting for the window manager to confirm that a window holds the keyboard.
    struct ActiveWait
    {
        quint64 id = 0;
        quint32 window = 0;
        std::function<void(bool)> done;
    };
    std::vector<ActiveWait> m_activeWaits;
    quint64 m_lastWaitId = 0;
    // The panel that lent the keyboard to another window, while it does.
    quint32 m_lentFrom = 0;
    // Off the GUI thread: who owns PRIMARY, and its text.
    Xcb::Connection m_selectionConnection;
    const X11WindowProperties m_selectionWindows;
    X11SelectionReader m_highlightReader;
};
