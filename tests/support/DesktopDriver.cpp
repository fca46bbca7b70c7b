#include "support/DesktopDriver.h"

#include "support/Deadline.h"

#include <QDebug>
#include <QProcess>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <memory>

DesktopDriver::DesktopDriver()
    : m_display(XOpenDisplay(nullptr))
{ }

DesktopDriver::~DesktopDriver()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void DesktopDriver::key(int x11KeyCode, bool down)
{
    XTestFakeKeyEvent(m_display, static_cast<unsigned>(x11KeyCode), down ? True : False, CurrentTime);
    sync();
}

void DesktopDriver::setAutoRepeat(bool on)
{
    if (on)
        XAutoRepeatOn(m_display);
    else
        XAutoRepeatOff(m_display);
    sync();
}

void DesktopDriver::chord(std::initializer_list<int> x11KeyCodes)
{
    for (const int code : x11KeyCodes)
        key(code, true);
    for (auto it = std::rbegin(x11KeyCodes); it != std::rend(x11KeyCodes); ++it)
        key(*it, false);
}

int DesktopDriver::keyCode(const char* keysymName) const
{
    const KeySym sym = XStringToKeysym(keysymName);
    return sym == NoSymbol ? 0 : XKeysymToKeycode(m_display, sym);
}

void DesktopDriver::click(int button)
{
    XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), False, CurrentTime);
    sync();
}

void DesktopDriver::movePointer(int x, int y)
{
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    sync();
}

namespace {
constexpr int xdotoolTimeoutMs = Deadline::desktopStepMs;
bool failed = false;
int recordFailure(Display*, XErrorEvent*)
{
    failed = true;
    return 0;
}

// Runs the requests with their X errors recorded instead of ending the process (Xlib's default): a grab
// can be refused, and a window can go away between two requests. False when one of them failed.
template <typename Requests>
bool tolerant(Display* display, const Requests& requests)
{
    XSync(display, False);
    failed = false;
    const auto previous = XSetErrorHandler(recordFailure);
    requests();
    XSync(display, False);
    XSetErrorHandler(previous);
    return !failed;
}
} // namespace

bool DesktopDriver::resize(unsigned long window, int width, int height)
{
    return tolerant(m_display, [this, window, width, height] {
        XResizeWindow(m_display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    });
}

bool DesktopDriver::grabKey(int x11KeyCode, unsigned modifiers)
{
    return tolerant(m_display, [this, x11KeyCode, modifiers] {
        XGrabKey(m_display, x11KeyCode, modifiers, DefaultRootWindow(m_display), True, GrabModeAsync, GrabModeAsync);
    });
}

unsigned long DesktopDriver::inputFocus() const
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
}

void DesktopDriver::click(const QPoint& at)
{
    movePointer(at.x(), at.y());
    click(1);
}

void DesktopDriver::drag(const QPoint& from, const QPoint& to)
{
    movePointer(from.x(), from.y());
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    sync();
    movePointer((from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
    movePointer(to.x(), to.y());
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    sync();
}

unsigned long DesktopDriver::windowProperty(unsigned long window, const char* name, unsigned long type) const
{
    if (!window)
        return 0;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(m_display, name, False);
    int status = BadImplementation;
    const bool read = tolerant(m_display, [&] {
        status = XGetWindowProperty(
            m_display, window, property, 0, 1, False, type, &actualType, &format, &count, &left, &data);
    });
    const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (!read || status != Success || !data || count < 1 || format != 32)
        return 0;
    return *reinterpret_cast<const unsigned long*>(data);
}

unsigned long DesktopDriver::activeWindow() const
{
    return windowProperty(DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
}

qint64 DesktopDriver::activeWindowPid() const
{
    return static_cast<qint64>(windowProperty(activeWindow(), "_NET_WM_PID", XA_CARDINAL));
}

void DesktopDriver::sync()
{
    XSync(m_display, False);
}

bool DesktopDriver::xdotool(const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("xdotool"), arguments);
    const bool finished = process.waitForFinished(xdotoolTimeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    const bool succeeded = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!succeeded)
        qWarning().noquote() << "xdotool" << arguments.join(QLatin1Char(' ')) << "failed";
    if (output)
        *output = succeeded ? QString::fromUtf8(process.readAllStandardOutput()).trimmed() : QString();
    return succeeded;
}

QString DesktopDriver::xdotoolOutput(const QStringList& arguments)
{
    QString output;
    (void)xdotool(arguments, &output); // the failure is in the test output; the caller sees nothing printed
    return output;
}

bool DesktopDriver::keys(const QString& names)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), names});
}

bool DesktopDriver::type(const QString& text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

QStringList DesktopDriver::windowsOf(qint64 pid)
{
    // xdotool search reports "none found" with a failure status: an empty list, not a fault.
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid)});
    if (!process.waitForFinished(xdotoolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
