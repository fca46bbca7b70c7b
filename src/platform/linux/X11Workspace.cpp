#include "X11Workspace.h"

#include "AccessibilityBus.h"
#include "XcbAtom.h"
#include "XcbOwnership.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

using Xcb::own;

constexpr int iconSize = 128;

QImage genericIcon()
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (!themed.isNull()) {
        const QImage image = themed.pixmap(iconSize).toImage();
        if (!image.isNull())
            return image;
    }
    QImage image(iconSize, iconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x9e, 0x9e, 0x9e));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(8, 8, iconSize - 16, iconSize - 16), 20, 20);
    return image;
}

QImage iconNamed(const QString& icon)
{
    if (icon.isEmpty())
        return {};
    if (QFileInfo(icon).isAbsolute())
        return QImage(icon);
    const QIcon themed = QIcon::fromTheme(icon);
    if (!themed.isNull()) {
        const QImage image = themed.pixmap(iconSize).toImage();
        if (!image.isNull())
            return image;
    }
    for (const char* extension : {".png", ".svg", ".xpm"}) {
        const QImage image(QStringLiteral("/usr/share/pixmaps/") + icon + QString::fromLatin1(extension));
        if (!image.isNull())
            return image;
    }
    return {};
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
    , m_ownBundleIdentifier(std::move(ownBundleIdentifier))
{
    if (const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        m_connection = x11->connection();
    if (!m_connection)
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_activeWindowAtom = Xcb::atom(m_connection, "_NET_ACTIVE_WINDOW");
    // Read on every activation and for every client window: interned once, not per read.
    m_pidAtom = Xcb::atom(m_connection, "_NET_WM_PID");
    // Add property changes to the mask Qt already selected on the root, not in place of it.
    auto attributes =
        own(xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr));
    const quint32 mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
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
    return QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
}

quint32 X11Workspace::activeWindow() const
{
    if (!m_connection)
        return 0;
    auto reply = own(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, m_activeWindowAtom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
}

std::optional<RunningApplication> X11Workspace::applicationOf(quint32 window) const
{
    if (!window)
        return std::nullopt;
    RunningApplication application;
    application.processIdentifier = windowPid(window);
    if (application.processIdentifier <= 0)
        return std::nullopt;

    if (application.processIdentifier == static_cast<qint32>(QCoreApplication::applicationPid())) {
        application.bundleIdentifier = m_ownBundleIdentifier;
        const QString name = QGuiApplication::applicationDisplayName();
        if (!name.isEmpty())
            application.localizedName = name;
        return application;
    }

    const auto [instance, wmClass] = windowClass(window);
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

bool X11Workspace::isOurPanel(quint32 window)
{
    if (!qGuiApp)
        return false;
    const QWindowList windows = QGuiApplication::allWindows();
    for (const QWindow* candidate : windows) {
        if (!candidate->handle() || static_cast<quint32>(candidate->winId()) != window)
            continue;
        const Qt::WindowType type = candidate->type();
        return type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen;
    }
    return false;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const
{
    if (!m_connection)
        return std::nullopt;
    // One of our panels in front leaves the application the user was in frontmost, as a panel that
    // does not activate its application would.
    const quint32 window = activeWindow();
    // Asked on every caret report: a window's application is worked out once, not per keystroke.
    if (window && (isOurPanel(window) || window == m_lastFrontmostWindow))
        return m_lastFrontmost;
    remember(window, applicationOf(window));
    return m_lastFrontmost;
}

void X11Workspace::remember(quint32 window, std::optional<RunningApplication> application) const
{
    m_lastFrontmostWindow = window;
    m_lastFrontmost = std::move(application);
}

QList<quint32> X11Workspace::clientWindows() const
{
    QList<quint32> windows;
    if (!m_connection)
        return windows;
    auto reply = own(xcb_get_property_reply(
        m_connection,
        xcb_get_property(
            m_connection, 0, m_root, Xcb::atom(m_connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW)
        return windows;
    const auto* ids = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        windows.append(ids[i]);
    return windows;
}

std::pair<QString, QString> X11Workspace::windowClass(quint32 window) const
{
    auto reply = own(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!reply)
        return {};
    const QByteArray raw(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         xcb_get_property_value_length(reply.get()));
    const QList<QByteArray> parts = raw.split('\0');
    return {QString::fromLocal8Bit(parts.value(0)), QString::fromLocal8Bit(parts.value(1))};
}

qint32 X11Workspace::windowPid(quint32 window) const
{
    auto reply = own(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return static_cast<qint32>(*static_cast<const quint32*>(xcb_get_property_value(reply.get())));
}

std::optional<QString> X11Workspace::urlForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const
{
    if (const auto entry = m_entries.byId(bundleIdentifier))
        return entry->path;
    // An application known only by its window class: its program file, while one of its windows is open.
    for (const quint32 window : clientWindows()) {
        const auto [instance, wmClass] = windowClass(window);
        if (wmClass != bundleIdentifier && instance != bundleIdentifier)
            continue;
        const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(windowPid(window))).symLinkTarget();
        if (!program.isEmpty())
            return program;
    }
    return std::nullopt;
}

QImage X11Workspace::windowIcon(quint32 window) const
{
    // _NET_WM_ICON: width, height and width x height ARGB pixels, for each size the window offers.
    auto reply = own(xcb_get_property_reply(
        m_connection,
        xcb_get_property(
            m_connection, 0, window, Xcb::atom(m_connection, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 0, 4 * 1024 * 1024),
        nullptr));
    if (!reply)
        return {};
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    const qint64 count = xcb_get_property_value_length(reply.get()) / 4;
    QImage best;
    for (qint64 i = 0; i + 2 <= count;) {
        const quint32 width = data[i];
        const quint32 height = data[i + 1];
        const qint64 pixels = qint64(width) * height;
        if (width == 0 || height == 0 || width > 1024 || height > 1024 || i + 2 + pixels > count)
            break;
        if (int(width) > best.width()) {
            QImage image(int(width), int(height), QImage::Format_ARGB32);
            for (quint32 y = 0; y < height; ++y)
                std::memcpy(image.scanLine(int(y)), data + i + 2 + qint64(y) * width, width * 4);
            best = image;
        }
        i += 2 + pixels;
    }
    return best;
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
    if (path.endsWith(QStringLiteral(".desktop"))) {
        const QString id = QFileInfo(path).completeBaseName();
        if (const auto entry = m_entries.byId(id)) {
            const QImage image = iconNamed(entry->icon);
            if (!image.isNull())
                return image;
        }
        return genericIcon();
    }
    // A program without a desktop entry: the icon its open window shows.
    for (const quint32 window : clientWindows()) {
        const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(windowPid(window))).symLinkTarget();
        if (program.isEmpty() || program != path)
            continue;
        const QImage icon = windowIcon(window);
        if (!icon.isNull())
            return icon;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QFileInfo::exists(path)) {
        const QImage image = QFileIconProvider().icon(QFileInfo(path)).pixmap(iconSize).toImage();
        if (!image.isNull())
            return image;
    }
    return genericIcon();
}

bool X11Workspace::isCompositing() const
{
    if (!m_connection)
        return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> (EWMH).
    int screen = 0;
    if (const char* display = ::getenv("DISPLAY")) {
        const QByteArray name(display);
        const int dot = name.lastIndexOf('.');
        if (dot > name.lastIndexOf(':'))
            screen = name.mid(dot + 1).toInt();
    }
    const QByteArray atomName = "_NET_WM_CM_S" + QByteArray::number(screen);
    const quint32 atom = Xcb::atom(m_connection, atomName.constData());
    if (atom == XCB_ATOM_NONE)
        return false;
    const auto owner =
        own(xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool X11Workspace::openURL(const QUrl& url)
{
    if (url == QUrl(accessibilitySettingsUrl())) {
        if (!AccessibilityBus::isEnabled().value_or(false))
            AccessibilityBus::setEnabled(true);
        openAccessibilitySettings();
        return AccessibilityBus::isEnabled().value_or(false);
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
    if (property->window == m_root && property->atom == m_activeWindowAtom)
        QMetaObject::invokeMethod(this, &X11Workspace::announceActivation, Qt::QueuedConnection);
    return false;
}

void X11Workspace::announceActivation()
{
    // The window manager passes through "no window" between two windows: not an activation.
    const quint32 window = activeWindow();
    if (!window || isOurPanel(window))
        return;
    const std::optional<RunningApplication> application = applicationOf(window);
    remember(window, application);
    if (!application || application->processIdentifier == m_lastActivePid)
        return;
    m_lastActivePid = application->processIdentifier;
    Q_EMIT didActivateApplication(*application);
}
