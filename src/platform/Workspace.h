#pragma once

#include <QColor>
#include <QMetaType>
#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <optional>

// Complete in QtGui; callers of the icon operations include <QImage>.
class QImage;
class QWindow;

// A running application as the workspace sees it (the platform's NSRunningApplication).
struct RunningApplication
{
    std::optional<QString> localizedName;
    qint32 processIdentifier = 0;
    std::optional<QString> bundleIdentifier;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

Q_DECLARE_METATYPE(RunningApplication)

// The desktop's view of running applications, their files and icons, and URL opening
// (the platform's NSWorkspace, with the few NSFileManager / NSBundle / NSImage calls the icon lookup needs).
// Call on the GUI thread.
class Workspace : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Workspace() override = default;

    // The system URL of the accessibility permission pane; opening it grants what this desktop needs.
    static QString accessibilityPaneUrl()
    {
        return QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
    }

    // frontmostApplication: the application whose window is active, or none.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;

    // Where the frontmost application's window lies (the key window's frame, by which the platform finds
    // the main screen), in screen coordinates; none when it has no window on screen.
    virtual std::optional<QRect> frontmostWindowFrame() const = 0;

    // Where one of our own windows lies on the screen now, as the window server has it once the window
    // manager has placed it; none while it is not on screen, or when the platform cannot tell. The
    // toolkit's own record can be stale: it may have read the position while the window manager was
    // still placing the window.
    virtual std::optional<QRect> frameOfOwnWindow(const QWindow* window) const
    {
        Q_UNUSED(window);
        return std::nullopt;
    }

    // URLForApplicationWithBundleIdentifier: the path of the application's own file (its bundle;
    // on Linux its .desktop entry), or none when no application has that identifier.
    virtual std::optional<QString> urlForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const = 0;

    // NSFileManager fileExistsAtPath: whether a file or directory exists at the path.
    virtual bool fileExistsAtPath(const QString& path) const = 0;

    // NSBundle initWithPath + pathForImageResource: the file of the named image resource of the
    // application bundle at the path; none when there is no bundle there or it has no such resource.
    virtual std::optional<QString> pathForImageResource(const QString& bundlePath, const QString& name) const = 0;

    // NSImage initWithContentsOfFile: the image in the file, or a null image when it cannot be loaded.
    virtual QImage imageWithContentsOfFile(const QString& path) const = 0;

    // iconForFile: an image for any path (a generic icon when the file has none of its own); never null.
    virtual QImage iconForFile(const QString& path) const = 0;

    // The colour the system tray asks its icons to be drawn in; none when the tray host does not say.
    virtual std::optional<QColor> trayForegroundColor() const { return std::nullopt; }

    // Whether a compositing manager runs, so that a translucent window shows what lies behind it.
    virtual bool isCompositing() const = 0;

    // openURL: hands the URL to the desktop (browser, settings); false when nothing could open it.
    virtual bool openURL(const QUrl& url) = 0;

    // When one of our panels holds the keyboard, gives it back to the frontmost application's window.
    // done runs later on this thread, never inside the call: true once that application's window holds
    // the keyboard (at once when it already does, or when another application's window does), false
    // when the window manager has not confirmed it within a second.
    virtual void returnFocusToFrontmostApplication(std::function<void(bool confirmed)> done) = 0;

    // The frontmost application's window that holds the keyboard, or held it last while one of our panels
    // does: a handle for the calls below, 0 when the platform does not tell windows apart.
    virtual quint64 frontmostWindow() const { return 0; }

    // Whether the window belongs to a terminal, whose program would take a copy keystroke for an interrupt.
    virtual bool isTerminalWindow(quint64 window) const
    {
        Q_UNUSED(window);
        return false;
    }

    // The text the desktop holds highlighted (X's PRIMARY selection) when the window's process owns it,
    // from whichever of its connections to the display; none when another application owns it or it holds
    // no text. Waits for the owner a bounded time, so unlike the rest of this class: never on the GUI
    // thread, any other thread.
    virtual std::optional<QString> highlightedTextOf(quint64 window)
    {
        Q_UNUSED(window);
        return std::nullopt;
    }

    // Whether the process made the window (or is one of the processes of its application: one it started or
    // that started it), so that what it says can be taken as the window's. True for window 0 and where the
    // platform does not know the processes of windows; false when it cannot tell this window's.
    virtual bool isWindowOfProcess(quint64 window, qint32 pid) const
    {
        Q_UNUSED(window);
        Q_UNUSED(pid);
        return true;
    }

    // Waits until the window's application has handled everything sent to it so far (keystrokes included),
    // as far as the application can be asked: true once it answered, false when it cannot be asked, did not
    // answer by the bound, or giveUp (asked now and then) said so. Never on the GUI thread, any other thread.
    virtual bool
    waitUntilWindowAnswers(quint64 window, std::chrono::milliseconds bound, const std::function<bool()>& giveUp)
    {
        Q_UNUSED(window);
        Q_UNUSED(bound);
        Q_UNUSED(giveUp);
        return false;
    }

    // While one of our panels holds the keyboard (or is being shown to take it), lends it to the window
    // for a keystroke: done runs later on this thread, true once the window manager confirms that the
    // window holds it, false when it has not within a second. The panel stays open meanwhile
    // (isKeyboardLent) until takeKeyboardBack.
    virtual void lendKeyboardTo(quint64 window, std::function<void(bool confirmed)> done)
    {
        Q_UNUSED(window);
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(true); }, Qt::QueuedConnection);
    }
    // The panel that lent the keyboard gets it back; done(true) once it holds it, false when it is gone
    // or the window manager has not confirmed it within a second. keyboardLoanEnded follows either way.
    virtual void takeKeyboardBack(std::function<void(bool confirmed)> done)
    {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(true); }, Qt::QueuedConnection);
    }
    virtual bool isKeyboardLent() const { return false; }

Q_SIGNALS:
    // didActivateApplicationNotification: another application (or this one) became active.
    void didActivateApplication(const RunningApplication& application);
    // A loan of the keyboard is over: the panel holds it again (confirmed) or could not get it back.
    void keyboardLoanEnded(bool confirmed);
};
