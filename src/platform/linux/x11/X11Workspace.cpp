#include "platform/linux/x11/X11Workspace.h"

#include "platform/linux/atspi/AccessibilityBus.h"
#include "platform/linux/atspi/AtspiFocusedFieldSearch.h"
#include "platform/linux/x11/OwnWindows.h"
#include "platform/linux/x11/TerminalPaste.h"
#include "platform/linux/x11/WindowPing.h"
#include "platform/linux/x11/XcbAtom.h"
#include "platform/linux/x11/XcbClient.h"
#include "platform/linux/x11/XcbOwnership.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

namespace {

using Xcb::own;

// How long the window manager may take to confirm a window's activation, and the owner of PRIMARY to
// hand over its text.
constexpr int activationTimeoutMs = 1000;
constexpr int highlightTimeoutMs = 1000;

// How often a stopped process is looked at, and how long it may take after it runs again to handle the
// keystrokes that waited for it.
constexpr int stoppedPollMs = 10;
constexpr int resumedSettleMs = 500;

// Stopped by a signal or a debugger (/proc/<pid>/stat: "pid (command) state ...").
bool isStopped(qint32 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end > 0 && line.size() > end + 2 && (line.at(end + 2) == 'T' || line.at(end + 2) == 't');
}

// The desktop's own accessibility settings, when one of them is installed (fixed programs and arguments).
void openAccessibilitySettings()
{
    const std::pair<const char*, QStringList> candidates[] = {
        {"gnome-control-center", {QStringLiteral("universal-access")}},
        {"systemsettings", {QStringLiteral("kcm_access")}},
        {"xfce4-accessibility-settings", {}},
        {"mate-at-properties", {}},
    };
    for (const auto& [program, arguments] : candidates) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!path.isEmpty() && QProcess::startDetached(path, arguments))
            return;
    }
}

} // namespace

X11Workspace::X11Workspace(std::optional<QString> ownBundleIdentifier, QObject* parent)
    : Workspace(parent)
    , m_connection(X11WindowProperties::guiConnection())
    , m_windows(m_connection)
    , m_ownBundleIdentifier(std::move(ownBundleIdentifier))
    , m_icons(m_entries, m_windows)
    , m_selectionConnection(xcb_connect(nullptr, nullptr))
    , m_selectionWindows(xcb_connection_has_error(m_selectionConnection.get()) ? nullptr : m_selectionConnection.get())
{
    if (!m_connection)
        return;
    // Add property changes to the mask Qt already selected on the root, not in place of it.
    const xcb_window_t root = m_windows.root();
    auto attributes =
        own(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, root), nullptr));
    const quint32 mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    if (const auto current = frontmostApplication())
        m_lastActivePid = current->processIdentifier;

    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Workspace::~X11Workspace()
{
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

QString X11Workspace::accessibilitySettingsUrl()
{
    return accessibilityPaneUrl();
}

std::optional<RunningApplication> X11Workspace::applicationOf(quint32 window) const
{
    if (!window)
        return std::nullopt;
    RunningApplication application;
    application.processIdentifier = m_windows.pid(window);
    if (application.processIdentifier <= 0)
        return std::nullopt;

    if (application.processIdentifier == static_cast<qint32>(QCoreApplication::applicationPid())) {
        application.bundleIdentifier = m_ownBundleIdentifier;
        const QString name = QGuiApplication::applicationDisplayName();
        if (!name.isEmpty())
            application.localizedName = name;
        return application;
    }

    // Some applications rename their window's class once it is up (LibreOffice: "soffice", then
    // "libreoffice-writer"): a change of it makes the window's application be worked out again. Asked
    // before the class is read, so no change can fall between the two. Never for our own windows: the
    // event mask of those is Qt's.
    const quint32 propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &propertyChanges);
    const auto [instance, wmClass] = m_windows.windowClass(window);
    if (const auto entry = m_entries.find(instance, wmClass, application.processIdentifier)) {
        application.localizedName = entry->name;
        application.bundleIdentifier = entry->id;
    } else if (!wmClass.isEmpty() || !instance.isEmpty()) {
        const QString name = wmClass.isEmpty() ? instance : wmClass;
        application.localizedName = name;
        application.bundleIdentifier = name;
    }
    return application;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const
{
    if (!m_connection)
        return std::nullopt;
    // One of our panels in front leaves the application the user was in frontmost, as a panel that
    // does not activate its application would; so does the window manager's interim "no window"
    // between two windows (and no window at all: an application stays frontmost without one).
    const quint32 window = m_windows.activeWindow();
    // Asked on every caret report: a window's application is worked out once, not per keystroke.
    if (!window || OwnWindows::isPanel(window) || window == m_lastFrontmostWindow)
        return m_lastFrontmost;
    remember(window, applicationOf(window));
    return m_lastFrontmost;
}

std::optional<QRect> X11Workspace::frontmostWindowFrame() const
{
    const std::optional<RunningApplication> frontmost = frontmostApplication();
    if (!frontmost)
        return std::nullopt;
    return m_windows.frame(m_windows.frontWindowOf(frontmost->processIdentifier));
}

std::optional<QRect> X11Workspace::frameOfOwnWindow(const QWindow* window) const
{
    // winId() would create a native window for one that has none yet.
    if (!window || !window->handle())
        return std::nullopt;
    const auto id = static_cast<quint32>(window->winId());
    if (!m_windows.isViewable(id))
        return std::nullopt;
    return m_windows.frame(id);
}

void X11Workspace::remember(quint32 window, std::optional<RunningApplication> application) const
{
    m_lastFrontmostWindow = window;
    m_lastFrontmost = std::move(application);
}

std::optional<QString> X11Workspace::urlForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const
{
    if (const auto entry = m_entries.byId(bundleIdentifier))
        return entry->path;
    // An application known only by its window class: its program file, while one of its windows is open.
    const QList<quint32> windows = m_windows.clientWindows();
    for (const quint32 window : windows) {
        const auto [instance, wmClass] = m_windows.windowClass(window);
        if (wmClass != bundleIdentifier && instance != bundleIdentifier)
            continue;
        const QString program = m_windows.program(window);
        if (!program.isEmpty())
            return program;
    }
    return std::nullopt;
}

bool X11Workspace::fileExistsAtPath(const QString& path) const
{
    return QFileInfo::exists(path);
}

std::optional<QString> X11Workspace::pathForImageResource(const QString&, const QString&) const
{
    // Desktop entries carry no image resources of their own; the icon comes from iconForFile.
    return std::nullopt;
}

QImage X11Workspace::imageWithContentsOfFile(const QString& path) const
{
    return QImage(path);
}

QImage X11Workspace::iconForFile(const QString& path) const
{
    return m_icons.iconForFile(path);
}

quint32 X11Workspace::managerOf(const QByteArray& selectionPrefix) const
{
    if (!m_connection)
        return 0;
    int screen = 0;
    if (const char* display = ::getenv("DISPLAY")) {
        const QByteArray name(display);
        const int dot = name.lastIndexOf('.');
        if (dot > name.lastIndexOf(':'))
            screen = name.mid(dot + 1).toInt();
    }
    const QByteArray atomName = selectionPrefix + QByteArray::number(screen);
    const quint32 atom = Xcb::atom(m_connection, atomName.constData());
    if (atom == XCB_ATOM_NONE)
        return 0;
    const auto owner =
        own(xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, atom), nullptr));
    return owner ? owner->owner : 0;
}

bool X11Workspace::isCompositing() const
{
    // A compositing manager owns the selection _NET_WM_CM_S<screen> (EWMH).
    return managerOf("_NET_WM_CM_S") != XCB_WINDOW_NONE;
}

std::optional<QColor> X11Workspace::trayForegroundColor() const
{
    // The system tray protocol: the tray's manager window may carry _NET_SYSTEM_TRAY_COLORS, twelve
    // 16-bit channels of which the first three are the foreground.
    const quint32 tray = managerOf("_NET_SYSTEM_TRAY_S");
    const quint32 colorsAtom = tray ? Xcb::atom(m_connection, "_NET_SYSTEM_TRAY_COLORS") : XCB_ATOM_NONE;
    if (colorsAtom == XCB_ATOM_NONE)
        return std::nullopt;
    const auto reply = own(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, tray, colorsAtom, XCB_ATOM_CARDINAL, 0, 12), nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32
        || xcb_get_property_value_length(reply.get()) < 3 * 4)
        return std::nullopt;
    const auto* channels = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    return QColor::fromRgba64(quint16(channels[0]), quint16(channels[1]), quint16(channels[2]));
}

bool X11Workspace::openURL(const QUrl& url)
{
    if (url == QUrl(accessibilitySettingsUrl())) {
        // The bus launcher is another process that may be slow or hung: never wait for it here.
        QThreadPool::globalInstance()->start([] {
            if (!AccessibilityBus::isEnabled().value_or(false))
                AccessibilityBus::setEnabled(true);
        });
        openAccessibilitySettings();
        return true;
    }
    // Web pages and mail only: nothing that could start a program or open a local file.
    const QString scheme = url.scheme();
    if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http") && scheme != QStringLiteral("mailto"))
        return false;
    return QDesktopServices::openUrl(url);
}

bool X11Workspace::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (property->window == m_windows.root() && property->atom == m_windows.activeWindowAtom())
        QMetaObject::invokeMethod(this, &X11Workspace::activeWindowChanged, Qt::QueuedConnection);
    else if (property->atom == XCB_ATOM_WM_CLASS && property->window == m_lastFrontmostWindow)
        QMetaObject::invokeMethod(
            this, [this, window = property->window] { classChanged(window); }, Qt::QueuedConnection);
    return false;
}

void X11Workspace::activeWindowChanged()
{
    const quint32 active = m_windows.activeWindow();
    std::vector<ActiveWait> confirmed;
    for (auto it = m_activeWaits.begin(); it != m_activeWaits.end();) {
        if (active && it->window == active) {
            confirmed.push_back(std::move(*it));
            it = m_activeWaits.erase(it);
        } else {
            ++it;
        }
    }
    for (const ActiveWait& wait : confirmed)
        wait.done(true);
    announceActivation();
}

void X11Workspace::returnFocusToFrontmostApplication(std::function<void(bool confirmed)> done)
{
    const quint32 active = m_windows.activeWindow();
    const bool ourPanelInFront = !active || OwnWindows::isPanel(active);
    if (!m_connection || !m_lastFrontmostWindow || !ourPanelInFront || active == m_lastFrontmostWindow) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(true); }, Qt::QueuedConnection);
        return;
    }
    requestActivation(m_lastFrontmostWindow);
    whenActive(m_lastFrontmostWindow, std::move(done));
}

quint64 X11Workspace::frontmostWindow() const
{
    // Works out the frontmost application, and with it the window it was worked out for.
    (void)frontmostApplication();
    return m_lastFrontmostWindow;
}

bool X11Workspace::isTerminalWindow(quint64 window) const
{
    return m_connection && TerminalPaste::terminalOf(m_windows, m_entries, quint32(window)).has_value();
}

std::optional<QString> X11Workspace::highlightedTextOf(quint64 window)
{
    xcb_connection_t* c = m_selectionConnection.get();
    if (!window || !c || xcb_connection_has_error(c))
        return std::nullopt;
    // Applications own PRIMARY with a window of their own connection, seldom the top-level one.
    const auto owner = own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return std::nullopt;
    // Some programs own it from a connection other than their window's (alacritty): their process tells.
    const qint32 ownerPid = m_selectionWindows.clientPid(owner->owner);
    const qint32 windowPid = m_selectionWindows.pid(quint32(window));
    const bool sameProcess =
        ownerPid > 0 && windowPid > 0 ? ownerPid == windowPid : Xcb::sameClient(c, owner->owner, quint32(window));
    if (!sameProcess)
        return std::nullopt;
    std::optional<QString> text = m_highlightReader.read(XCB_ATOM_PRIMARY, highlightTimeoutMs);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

bool X11Workspace::isWindowOfProcess(quint64 window, qint32 pid) const
{
    if (!window)
        return true;
    const qint32 windowPid = m_windows.pid(quint32(window));
    return pid > 0 && windowPid > 0 && AtspiFocusedFieldSearch::belongsTo(pid, windowPid);
}

bool X11Workspace::waitUntilWindowAnswers(quint64 window,
                                          std::chrono::milliseconds bound,
                                          const std::function<bool()>& giveUp)
{
    const auto target = quint32(window);
    if (!target)
        return false;
    if (const std::optional<bool> answered = WindowPing::answered(target, bound, giveUp))
        return *answered;
    // A client that takes no pings (Tk) cannot be asked; a stopped one has handled nothing yet, and once it
    // runs again reads its events at once: what it copies then changes the clipboard's owner.
    xcb_connection_t* c = m_selectionConnection.get();
    const qint32 pid = m_selectionWindows.pid(target);
    if (!c || xcb_connection_has_error(c) || pid <= 0 || !isStopped(pid))
        return false;
    const quint32 clipboard = Xcb::atom(c, "CLIPBOARD");
    const auto owner = [c, clipboard] {
        const auto reply = own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
        return reply ? reply->owner : quint32(XCB_NONE);
    };
    const quint32 before = owner();
    const QDeadlineTimer deadline(bound);
    while (isStopped(pid)) {
        if (deadline.hasExpired() || (giveUp && giveUp()))
            return false;
        QThread::msleep(stoppedPollMs);
    }
    const QDeadlineTimer settled(resumedSettleMs);
    while (owner() == before && !settled.hasExpired() && !(giveUp && giveUp()))
        QThread::msleep(stoppedPollMs);
    return true;
}

quint32 X11Workspace::keyboardPanelOnScreen() const
{
    const QWindowList windows = QGuiApplication::allWindows();
    for (const QWindow* window : windows) {
        if (!window->handle() || !window->isVisible() || window->flags().testFlag(Qt::WindowDoesNotAcceptFocus))
            continue;
        const auto id = static_cast<quint32>(window->winId());
        if (OwnWindows::isPanel(id))
            return id;
    }
    return 0;
}

void X11Workspace::lendKeyboardTo(quint64 window, std::function<void(bool confirmed)> done)
{
    const auto target = quint32(window);
    if (!m_connection || !target) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
        return;
    }
    const quint32 panel = keyboardPanelOnScreen();
    if (!panel) {
        if (m_windows.activeWindow() != target)
            requestActivation(target);
        whenActive(target, std::move(done));
        return;
    }
    m_lentFrom = panel;
    // A panel just shown takes the keyboard a moment later: a keystroke sent before then would reach the
    // panel, so the window gets the keyboard once the panel holds it (or has not taken it in time).
    whenActive(panel, [this, target, done = std::move(done)](bool) mutable {
        requestActivation(target);
        whenActive(target, std::move(done));
    });
}

void X11Workspace::takeKeyboardBack(std::function<void(bool confirmed)> done)
{
    const quint32 panel = std::exchange(m_lentFrom, 0);
    if (!panel) {
        // Nothing of ours held the keyboard when it was lent: nothing to take back.
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(true); }, Qt::QueuedConnection);
        return;
    }
    const auto end = [this, done = std::move(done)](bool confirmed) {
        Q_EMIT keyboardLoanEnded(confirmed);
        done(confirmed);
    };
    const QWindow* window = OwnWindows::find(panel);
    if (!window || !window->isVisible()) {
        QMetaObject::invokeMethod(
            this, [end] { end(false); }, Qt::QueuedConnection);
        return;
    }
    if (m_windows.activeWindow() != panel)
        requestActivation(panel);
    whenActive(panel, end);
}

void X11Workspace::requestActivation(quint32 window)
{
    // EWMH: a request from a pager (source 2), which window managers honour without focus-stealing checks.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = m_windows.activeWindowAtom();
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(m_connection,
                   0,
                   m_windows.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
}

void X11Workspace::whenActive(quint32 window, std::function<void(bool)> done)
{
    if (m_windows.activeWindow() == window) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(true); }, Qt::QueuedConnection);
        return;
    }
    const quint64 id = ++m_lastWaitId;
    m_activeWaits.push_back({id, window, std::move(done)});
    QTimer::singleShot(activationTimeoutMs, this, [this, id] { finishWait(id, false); });
}

void X11Workspace::finishWait(quint64 id, bool confirmed)
{
    const auto it = std::find_if(
        m_activeWaits.begin(), m_activeWaits.end(), [id](const ActiveWait& wait) { return wait.id == id; });
    if (it == m_activeWaits.end())
        return;
    const std::function<void(bool)> done = std::move(it->done);
    m_activeWaits.erase(it);
    done(confirmed);
}

void X11Workspace::classChanged(quint32 window)
{
    if (window == m_lastFrontmostWindow)
        remember(window, applicationOf(window));
}

void X11Workspace::announceActivation()
{
    // The window manager passes through "no window" between two windows: not an activation.
    const quint32 window = m_windows.activeWindow();
    if (!window || OwnWindows::isPanel(window))
        return;
    const std::optional<RunningApplication> application = applicationOf(window);
    remember(window, application);
    if (!application || application->processIdentifier == m_lastActivePid)
        return;
    m_lastActivePid = application->processIdentifier;
    Q_EMIT didActivateApplication(*application);
}
