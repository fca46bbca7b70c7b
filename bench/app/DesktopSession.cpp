#include "DesktopSession.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <xcb/xtest.h>

namespace DesktopBench {

namespace {

struct FreeDeleter
{
    void operator()(void* pointer) const { free(pointer); }
};

template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeDeleter>;

} // namespace

X::X()
{
    m_connection = xcb_connect(nullptr, nullptr);
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_activeWindow = atom("_NET_ACTIVE_WINDOW");
    m_pid = atom("_NET_WM_PID");
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
}

X::~X()
{
    xcb_disconnect(m_connection);
}

xcb_atom_t X::atom(const char* name)
{
    const Owned<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

quint32 X::property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const Owned<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
}

void X::key(xcb_keycode_t code, bool press)
{
    xcb_test_fake_input(
        m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void X::chord(std::initializer_list<xcb_keycode_t> keys)
{
    for (const xcb_keycode_t key : keys)
        this->key(key, true);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        this->key(*it, false);
    flush();
}

bool X::waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& handle, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        while (const Owned<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
            if (handle(*event))
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(m_connection))
            return false;
        pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&descriptor, 1, int(left.count()));
    }
}

bool X::waitForActivePid(qint64 pid, std::chrono::milliseconds timeout)
{
    if (activePid() == pid)
        return true;
    return waitForEvent(
        [this, pid](const xcb_generic_event_t& event) {
            return (event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == m_activeWindow
                && activePid() == pid;
        },
        timeout);
}

bool X::isViewable(xcb_window_t window)
{
    const Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool X::hasViewableWindowOf(xcb_window_t window, qint64 pid, int depth)
{
    if (depth > 6)
        return false;
    const Owned<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        if ((pidOf(children[i]) == pid && isViewable(children[i])) || hasViewableWindowOf(children[i], pid, depth + 1))
            return true;
    }
    return false;
}

bool X::waitForViewableWindowOf(qint64 pid, std::chrono::milliseconds timeout)
{
    // Windows made before the first event we read are looked at once; later ones report their own mapping.
    if (hasViewableWindowOf(m_root, pid, 0))
        return true;
    return waitForEvent(
        [this, pid](const xcb_generic_event_t& event) {
            xcb_window_t window = XCB_NONE;
            switch (event.response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                window = reinterpret_cast<const xcb_create_notify_event_t&>(event).window;
                const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
                break;
            }
            case XCB_MAP_NOTIFY:
                window = reinterpret_cast<const xcb_map_notify_event_t&>(event).window;
                break;
            default:
                return false;
            }
            return pidOf(window) == pid && isViewable(window);
        },
        timeout);
}

void writeSettings(const QByteArray& extraMembers, bool onboardingDone)
{
    const QString directory =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/TavolinAI");
    QDir().mkpath(directory);
    QFile file(directory + QStringLiteral("/settings.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(onboardingDone ? R"({"hasOnboardingFlowCompletedOnce": true, "autoCompleteEnabled": false)"
                              : R"({"hasOnboardingFlowCompletedOnce": false, "autoCompleteEnabled": false)");
    if (!extraMembers.isEmpty())
        file.write(", " + extraMembers);
    file.write("}");
}

qint64 rssKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool Session::start(const QByteArray& extraSettings, bool onboardingDone)
{
    writeSettings(extraSettings, onboardingDone);
    if (!startEditor())
        return false;
    m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app.start(QStringLiteral(TAV_APP_BINARY), {});
    if (!m_app.waitForStarted())
        return false;
    // The tray icon shows once the hotkey, the monitors and the panels are in place.
    return m_x.waitForViewableWindowOf(m_app.processId(), std::chrono::seconds(20));
}

bool Session::startEditor()
{
    const QString path = QDir::temp().filePath(QStringLiteral("tavolinai-bench.txt"));
    QFile text(path);
    if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    text.write("A line of text to select for the prompt panel.");
    text.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    m_editor.setProcessEnvironment(environment);
    m_editor.start(QStringLiteral("mousepad"), {QStringLiteral("--disable-server"), path});
    return m_editor.waitForStarted() && m_x.waitForActivePid(m_editor.processId(), std::chrono::seconds(20));
}

Session::~Session()
{
    for (QProcess* process : {&m_app, &m_editor}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished();
    }
}

double percentile95(const std::vector<double>& values)
{
    if (values.empty())
        return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.95))];
}

} // namespace DesktopBench
